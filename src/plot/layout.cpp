#include "plot/layout.h"

#include "platform/convert.h"
#include "plot/plot_texts.h"
#include "run/run_texts.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace plot {
namespace {

constexpr double Title_Size = 14;
constexpr double Label_Size = 12;
constexpr double Tick_Size = 11;
// Room above the plot area for the title and the labels at its top.
constexpr double Top_Margin = 44;
constexpr double Outer_Margin = 12;

constexpr cColour White{1, 1, 1};
constexpr cColour Ink{0.13, 0.13, 0.13};
constexpr cColour Soft_Ink{0.38, 0.38, 0.38};
constexpr cColour Axis_Colour{0.45, 0.45, 0.45};
constexpr cColour Grid_Colour{0.89, 0.89, 0.89};
constexpr cColour Bar_Colour{0.23, 0.44, 0.69};
constexpr cColour Tolerance_Colour{0.80, 0.12, 0.14};
constexpr cColour Formula_1_Colour{0.23, 0.44, 0.69};
constexpr cColour Formula_2_Colour{0.93, 0.49, 0.16};
constexpr cColour Tie_Colour{0.78, 0.78, 0.78};
constexpr cColour Null_Colour{0.92, 0.92, 0.92};

// A perceptually even scale from dark blue-violet (small) to yellow (large).
constexpr cColour Scale_Stops[] = {
    {0.267, 0.005, 0.329}, {0.283, 0.141, 0.458}, {0.254, 0.265, 0.530}, {0.207, 0.372, 0.553},
    {0.164, 0.471, 0.558}, {0.128, 0.567, 0.551}, {0.135, 0.659, 0.518}, {0.267, 0.749, 0.441},
    {0.478, 0.821, 0.318}, {0.741, 0.873, 0.150}, {0.993, 0.906, 0.144}};

cColour Scale_Colour(double t)
{
    constexpr int last = static_cast<int>(std::size(Scale_Stops)) - 1;
    t = std::clamp(t, 0.0, 1.0) * last;
    const int i = std::min(static_cast<int>(t), last - 1);
    const double f = t - i;
    const cColour& a = Scale_Stops[i];
    const cColour& b = Scale_Stops[i + 1];
    return {a.R + (b.R - a.R) * f, a.G + (b.G - a.G) * f, a.B + (b.B - a.B) * f};
}

// A scratch context per thread for text metrics, with the same font options as every drawing.
struct cMetrics {
    cairo_surface_t* Surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* Context = cairo_create(Surface);
    cMetrics() { Set_Font_Options(Context); }
    ~cMetrics()
    {
        cairo_destroy(Context);
        cairo_surface_destroy(Surface);
    }
    cMetrics(const cMetrics&) = delete;
    cMetrics& operator=(const cMetrics&) = delete;

    static void Set_Font_Options(cairo_t* cr)
    {
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_set_font_options(cr, options);
        cairo_font_options_destroy(options);
    }
};

void Select_Font(cairo_t* cr, double size, bool bold)
{
    cairo_select_font_face(cr, Font_Family, CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
}

std::string Superscript(long value)
{
    static constexpr const char* digits[] = {"⁰", "¹", "²", "³", "⁴", "⁵", "⁶", "⁷", "⁸", "⁹"};
    std::string text = value < 0 ? "⁻" : "";
    const std::string plain = std::to_string(value < 0 ? -value : value);
    for (const char c : plain) {
        text += digits[c - '0'];
    }
    return text;
}

std::string Power_Of_Two(int k)
{
    std::string text = "2";
    text += Superscript(k);
    return text;
}

std::string Decade_Text(int d)
{
    if (d == 0) {
        return "1";
    }
    if (d == 1) {
        return "10";
    }
    std::string text = "10";
    text += Superscript(d);
    return text;
}

// Digits in groups of three, split by thin spaces.
std::string Group_Digits(uint64_t value)
{
    const std::string plain = std::to_string(value);
    std::string text;
    for (size_t i = 0; i < plain.size(); ++i) {
        if (i > 0 && (plain.size() - i) % 3 == 0) {
            text += "\u2009";
        }
        text += plain[i];
    }
    return text;
}

// A short decimal for legends: `digits` significant digits, '.' whatever the locale.
std::string Short_Number(double value, int digits = 4)
{
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits);
    return std::string(buffer, result.ptr);
}

std::string Percent(uint64_t part, uint64_t whole)
{
    if (whole == 0) {
        return "0 %";
    }
    return Short_Number(100.0 * static_cast<double>(part) / static_cast<double>(whole), 3) + " %";
}

void Add_Text(cLayout& layout, std::string text, double x, double y, double size,
              cAnchor anchor = cAnchor::Start, bool bold = false, cColour colour = Ink,
              bool vertical = false)
{
    layout.Texts.push_back({std::move(text), x, y, size, anchor, bold, vertical, colour});
}

void Add_Line(cLayout& layout, double x1, double y1, double x2, double y2, cColour colour,
              double width = 1, bool dashed = false)
{
    layout.Shapes.push_back(cSegment{x1, y1, x2, y2, colour, width, dashed});
}

// A text centred on `centre` but kept within [left, right]; shrunk when it is wider than that.
void Add_Fitted_Text(cLayout& layout, const std::string& text, double centre, double y, double left,
                     double right, double size, bool bold, cColour colour)
{
    const double room = right - left;
    const double width = Text_Width(text, size, bold);
    if (width > room && room > 0) {
        size = size * room / width;
    }
    const double half = std::min(width, room) / 2;
    Add_Text(layout, text, std::clamp(centre, left + half, right - half), y, size, cAnchor::Middle,
             bold, colour);
}

// Whether the pairs' values are one formula's true errors rather than the deviation.
bool Measures_Error(const cAnalysis& analysis)
{
    return analysis.Mode == cAnalysis_Mode::Intersections &&
           analysis.Question.Measure != cMeasure::Deviation;
}

std::string Titled(std::string title, const cAnalysis& analysis)
{
    if (Measures_Error(analysis))
        title += std::string(": ") + Measure_Text(analysis.Question.Measure);
    return analysis.Partial ? title + Text_Partial : title;
}

// The title of a picture, left-aligned over its rectangle.
void Add_Title(cLayout& layout, const std::string& title, double x, double y, double w)
{
    const double room = w - 2 * Outer_Margin;
    const double width = Text_Width(title, Title_Size, true);
    const double size = width > room && room > 0 ? Title_Size * room / width : Title_Size;
    Add_Text(layout, title, x + Outer_Margin, y + 22, size, cAnchor::Start, true);
}

// ---- Bar charts: the histogram, the tail and the sample's errors ------------------------------

struct cBar_Bin {
    // None: the bin of exact zeros.
    std::optional<int> Binade;
    std::vector<uint64_t> Counts;
};

struct cBar_Chart {
    std::string Title;
    std::string X_Title;
    std::string Y_Title;
    // One colour per series of bars (the sample's two formulas).
    std::vector<cColour> Series_Colours;
    std::vector<cBar_Bin> Bins;
    bool Mark_Tolerance = false;
    long double Tolerance = 0.5L;
    std::string Empty_Message;
};

// Bins for binades lo..hi, the counts of each series (absent keys count 0).
std::vector<cBar_Bin> Binade_Bins(int lo, int hi, const std::vector<const cBinade_Counts*>& series)
{
    std::vector<cBar_Bin> bins;
    for (int k = lo; k <= hi; ++k) {
        cBar_Bin bin{k, {}};
        for (const cBinade_Counts* counts : series) {
            const auto it = counts->find(k);
            bin.Counts.push_back(it == counts->end() ? 0 : it->second);
        }
        bins.push_back(std::move(bin));
    }
    return bins;
}

// The binade of the tolerance: 2^k <= tolerance < 2^(k+1).
int Binade_Of(long double value)
{
    int exponent = 0;
    std::frexp(value, &exponent);
    return exponent - 1;
}

// Lays out a bar chart in (x, y, w, h) less `panel` units on the right, which the caller fills.
// Returns the plot area's right edge.
double Layout_Bars(cLayout& layout, const cBar_Chart& chart, double x, double y, double w, double h,
                   double panel)
{
    Add_Title(layout, chart.Title, x, y, w);
    const size_t series = chart.Series_Colours.size();

    uint64_t max_count = 0;
    for (const cBar_Bin& bin : chart.Bins) {
        for (const uint64_t count : bin.Counts) {
            max_count = std::max(max_count, count);
        }
    }
    // Log scale: the axis starts at a count of 1/2, so a single count still shows a bar.
    const double lo_log = std::log10(0.5);
    const int top_decade =
        max_count == 0
            ? 1
            : std::max(1, static_cast<int>(std::floor(std::log10(static_cast<double>(max_count)))) +
                              1);
    const double hi_log = top_decade;

    double tick_width = 0;
    for (int d = 0; d <= top_decade; ++d) {
        tick_width = std::max(tick_width, Text_Width(Decade_Text(d), Tick_Size));
    }
    const double px = std::round(x + Outer_Margin + Label_Size + 10 + tick_width + 8);
    const double py = std::round(y + Top_Margin);
    const double right = std::round(x + w - Outer_Margin - panel);
    const double bottom = std::round(y + h - (Tick_Size + 10 + Label_Size + 14));
    const double pw = right - px;
    const double ph = bottom - py;
    if (pw < 20 || ph < 20) {
        return right;
    }

    // Axis titles.
    Add_Text(layout, chart.Y_Title, x + Outer_Margin + Label_Size, py + ph / 2, Label_Size,
             cAnchor::Middle, false, Soft_Ink, true);
    Add_Fitted_Text(layout, chart.X_Title, px + pw / 2, y + h - 12, x + Outer_Margin,
                    x + w - Outer_Margin, Label_Size, false, Soft_Ink);

    // Decades: grid lines and labels, thinned to keep them 22 units apart.
    const double per_decade = ph / (hi_log - lo_log);
    const int decade_step = std::max(1, static_cast<int>(std::ceil(22 / per_decade)));
    auto y_of = [&](double count) {
        return bottom - (std::log10(count) - lo_log) / (hi_log - lo_log) * ph;
    };
    for (int d = 0; d <= top_decade && !chart.Bins.empty(); d += decade_step) {
        const double ty = std::round(y_of(std::pow(10.0, d))) + 0.5;
        Add_Line(layout, px, ty, right, ty, Grid_Colour);
        Add_Line(layout, px - 4, ty, px, ty, Axis_Colour);
        Add_Text(layout, Decade_Text(d), px - 7, ty + Tick_Size * 0.35, Tick_Size, cAnchor::End,
                 false, Soft_Ink);
    }

    if (chart.Bins.empty()) {
        Add_Line(layout, px - 0.5, py, px - 0.5, bottom, Axis_Colour);
        Add_Line(layout, px, bottom + 0.5, right, bottom + 0.5, Axis_Colour);
        Add_Text(layout, chart.Empty_Message, px + pw / 2, py + ph / 2, Label_Size, cAnchor::Middle,
                 false, Soft_Ink);
        return right;
    }

    // Slots: one per bin; the zero bin stands half a slot apart from the binades.
    const bool has_zero = !chart.Bins.front().Binade;
    const double units = static_cast<double>(chart.Bins.size()) + (has_zero ? 0.5 : 0.0);
    const double slot = pw / units;
    auto slot_left = [&](size_t i) {
        return px + (static_cast<double>(i) + (has_zero && i > 0 ? 0.5 : 0.0)) * slot;
    };
    const double group = slot * (slot >= 6 ? 0.8 : 1.0);
    const double bar = group / static_cast<double>(series);

    double label_width = 0;
    for (const cBar_Bin& bin : chart.Bins) {
        label_width = std::max(label_width,
                               Text_Width(bin.Binade ? Power_Of_Two(*bin.Binade) : "0", Tick_Size));
    }
    const int label_step = std::max(1, static_cast<int>(std::ceil((label_width + 8) / slot)));

    // The tolerance's label, which the counts over the bars keep clear of.
    struct cSpan {
        double Left, Top, Right, Bottom;
    };
    std::optional<cSpan> tolerance_label;
    if (chart.Mark_Tolerance) {
        // The tolerance's binade starts at 2^k <= tolerance; the mark stands at that bin's left
        // edge, or at the plot's left when every counted binade lies above it.
        const int k = Binade_Of(chart.Tolerance);
        std::optional<size_t> index;
        for (size_t i = 0; i < chart.Bins.size(); ++i) {
            if (chart.Bins[i].Binade == k) {
                index = i;
            }
        }
        const size_t first_binade = has_zero ? 1 : 0;
        const bool below = !index;
        if (first_binade < chart.Bins.size()) {
            const double tx = std::round(slot_left(index.value_or(first_binade))) + 0.5;
            Add_Line(layout, tx, py, tx, bottom, Tolerance_Colour, 1.5, true);
            const std::string text = std::string(below ? Text_Tolerance_Below : Text_Tolerance) +
                                     " " + Short_Number(static_cast<double>(chart.Tolerance), 6);
            const bool room_right = tx + 5 + Text_Width(text, Tick_Size) <= right;
            const double width = Text_Width(text, Tick_Size);
            const double left = room_right ? tx + 5 : tx - 5 - width;
            Add_Text(layout, text, left, py + Tick_Size, Tick_Size, cAnchor::Start, false,
                     Tolerance_Colour);
            tolerance_label = {left, py, left + width, py + Tick_Size * 1.25};
        }
    }
    double last_label_right = -std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < chart.Bins.size(); ++i) {
        const cBar_Bin& bin = chart.Bins[i];
        const double left = slot_left(i);
        for (size_t s = 0; s < series; ++s) {
            const uint64_t count = bin.Counts[s];
            if (count > 0) {
                const double top = y_of(static_cast<double>(count));
                layout.Shapes.push_back(
                    cBox{left + (slot - group) / 2 + static_cast<double>(s) * bar, top, bar,
                         bottom - top, chart.Series_Colours[s]});
                // Few wide bins (a tail) carry their exact count over the bar.
                const std::string value = Group_Digits(count);
                const double half = Text_Width(value, Tick_Size) / 2;
                const double cx = left + slot / 2;
                const cSpan span{cx - half, top - 4 - Tick_Size, cx + half,
                                 top - 4 + Tick_Size * 0.25};
                const bool clear = !tolerance_label || span.Right < tolerance_label->Left ||
                                   span.Left > tolerance_label->Right ||
                                   span.Bottom < tolerance_label->Top ||
                                   span.Top > tolerance_label->Bottom;
                if (series == 1 && 2 * half + 2 <= slot && clear) {
                    Add_Text(layout, value, cx, top - 4, Tick_Size, cAnchor::Middle, false, Ink);
                }
            } else if (series == 1 && Text_Width("0", Tick_Size) + 6 <= slot) {
                // A counted zero says so, where a missing bar alone might read as not counted.
                Add_Text(layout, "0", left + slot / 2, bottom - 4, Tick_Size, cAnchor::Middle,
                         false, Soft_Ink);
            }
            cHit hit;
            hit.What = cHit::cWhat::Bin;
            hit.Binade = bin.Binade;
            hit.Series = static_cast<int>(s);
            const double region_width = slot / static_cast<double>(series);
            layout.Regions.push_back(
                {left + static_cast<double>(s) * region_width, py, region_width, ph, hit});
        }
        // Binades whose k is a multiple of the step are labelled, unless the label would touch
        // the one before (the zero bin's).
        const std::string label = bin.Binade ? Power_Of_Two(*bin.Binade) : "0";
        const double cx = std::round(left + slot / 2) + 0.5;
        const double half = Text_Width(label, Tick_Size) / 2;
        if ((!bin.Binade || *bin.Binade % label_step == 0) && cx - half >= last_label_right + 6) {
            Add_Line(layout, cx, bottom, cx, bottom + 4, Axis_Colour);
            Add_Text(layout, label, cx, bottom + 6 + Tick_Size, Tick_Size, cAnchor::Middle, false,
                     Soft_Ink);
            last_label_right = cx + half;
        }
    }
    Add_Line(layout, px - 0.5, py, px - 0.5, bottom + 1, Axis_Colour);
    Add_Line(layout, px - 1, bottom + 0.5, right, bottom + 0.5, Axis_Colour);

    return right;
}

cBar_Chart Histogram_Chart(const cAnalysis& analysis)
{
    const cHistogram& histogram = *analysis.Histogram;
    cBar_Chart chart{Titled(Text_Histogram_Title, analysis),
                     Text_Axis_Deviation,
                     Text_Axis_Checks,
                     {Bar_Colour},
                     {},
                     true,
                     analysis.Tolerance,
                     Text_No_Data};
    // The histogram counts every deviation, so binades beyond its keys hold true zeros: the range
    // widens to show the tolerance's binade.
    const int k = Binade_Of(analysis.Tolerance);
    int lo = k;
    int hi = k;
    if (!histogram.Binades.empty()) {
        lo = std::min(lo, histogram.Binades.begin()->first);
        hi = std::max(hi, histogram.Binades.rbegin()->first);
    }
    chart.Bins.push_back({std::nullopt, {histogram.Zero}});
    for (cBar_Bin& bin : Binade_Bins(lo, hi, {&histogram.Binades})) {
        chart.Bins.push_back(std::move(bin));
    }
    return chart;
}

cBar_Chart Tail_Chart(const cAnalysis& analysis)
{
    const cTail& tail = *analysis.Tail;
    cBar_Chart chart{Titled(Text_Tail_Title, analysis),
                     Measures_Error(analysis) ? Text_Axis_Error : Text_Axis_Deviation,
                     Text_Axis_Pairs,
                     {Bar_Colour},
                     {},
                     true,
                     analysis.Tolerance,
                     Text_Empty_Tail};
    if (tail.From && tail.To) {
        // Above From the counts are true zeros (From is the run's worst); below To nothing was
        // counted, so the range widens upwards only.
        const int hi = std::max(*tail.From, Binade_Of(analysis.Tolerance));
        chart.Bins = Binade_Bins(*tail.To, hi, {&tail.Binades});
    }
    return chart;
}

cBar_Chart Sample_Chart(const cAnalysis& analysis)
{
    const cSample& sample = *analysis.Sample;
    cBar_Chart chart{Titled(std::string(Text_Sample_Title) + ": " + Group_Digits(sample.Size) +
                                " " + Text_Sample_Pairs + ", " + Text_Sample_Seed + " " +
                                std::to_string(sample.Seed) + " — " + Text_Sample_Errors,
                            analysis),
                     Text_Axis_Ulps,
                     Text_Axis_Pairs,
                     {Formula_1_Colour, Formula_2_Colour},
                     {},
                     false,
                     analysis.Tolerance,
                     Text_Empty_Sample};
    const cBinade_Counts& one = sample.Formula_1.Ulps;
    const cBinade_Counts& two = sample.Formula_2.Ulps;
    if (sample.Size == 0 ||
        (one.empty() && two.empty() && sample.Formula_1.Zero == 0 && sample.Formula_2.Zero == 0)) {
        return chart;
    }
    chart.Bins.push_back({std::nullopt, {sample.Formula_1.Zero, sample.Formula_2.Zero}});
    if (!one.empty() || !two.empty()) {
        int lo = std::numeric_limits<int>::max();
        int hi = std::numeric_limits<int>::min();
        for (const cBinade_Counts* counts : {&one, &two}) {
            if (!counts->empty()) {
                lo = std::min(lo, counts->begin()->first);
                hi = std::max(hi, counts->rbegin()->first);
            }
        }
        for (cBar_Bin& bin : Binade_Bins(lo, hi, {&one, &two})) {
            chart.Bins.push_back(std::move(bin));
        }
    }
    return chart;
}

std::string Ulps_Text(const std::optional<long double>& value)
{
    return value ? Short_Number(static_cast<double>(*value)) + " " + Text_Ulp : "—";
}

// The sample's side panel: each formula's median and maximum, and who is nearer the truth.
void Layout_Sample_Panel(cLayout& layout, const cSample& sample, double x, double y, double w)
{
    double ty = y + Top_Margin + Label_Size;
    const cFormula_Errors* errors[] = {&sample.Formula_1, &sample.Formula_2};
    const char* names[] = {Text_Formula_1, Text_Formula_2};
    const cColour colours[] = {Formula_1_Colour, Formula_2_Colour};
    for (int f = 0; f < 2; ++f) {
        layout.Shapes.push_back(cBox{x, ty - 10, 11, 11, colours[f]});
        Add_Text(layout, names[f], x + 17, ty, Label_Size, cAnchor::Start, true);
        ty += Tick_Size + 7;
        Add_Text(layout,
                 std::string(Text_Median) + " " + Ulps_Text(errors[f]->Median) + ", " + Text_Max +
                     " " + Ulps_Text(errors[f]->Max),
                 x + 17, ty, Tick_Size, cAnchor::Start, false, Soft_Ink);
        ty += Label_Size + 14;
    }

    Add_Text(layout, Text_Nearer, x, ty, Label_Size, cAnchor::Start, true);
    ty += 10;
    const cNearer* nearer[] = {&sample.Nearer_X, &sample.Nearer_Y};
    const char* axes[] = {"X", "Y"};
    const double bar_x = x + 22;
    const double bar_w = w - 22;
    for (int a = 0; a < 2; ++a) {
        const cNearer& n = *nearer[a];
        const uint64_t total = n.Formula_1 + n.Tie + n.Formula_2;
        Add_Text(layout, axes[a], x, ty + 11, Label_Size, cAnchor::Start, true, Soft_Ink);
        const uint64_t parts[] = {n.Formula_1, n.Tie, n.Formula_2};
        const cColour part_colours[] = {Formula_1_Colour, Tie_Colour, Formula_2_Colour};
        double px = bar_x;
        for (int p = 0; p < 3; ++p) {
            const double share =
                total == 0 ? 0 : static_cast<double>(parts[p]) / static_cast<double>(total);
            const double pw = bar_w * share;
            if (pw > 0) {
                layout.Shapes.push_back(cBox{px, ty, pw, 14, part_colours[p]});
            }
            cHit hit;
            hit.What = cHit::cWhat::Share;
            hit.Series = a;
            hit.Part = p;
            layout.Regions.push_back({px, ty, pw, 14, hit});
            px += pw;
        }
        layout.Shapes.push_back(cFrame{bar_x, ty, bar_w, 14, Axis_Colour, 0.8});
        ty += 14 + Tick_Size + 4;
        Add_Text(layout,
                 "1: " + Percent(n.Formula_1, total) + "   " + Text_Tie + ": " +
                     Percent(n.Tie, total) + "   2: " + Percent(n.Formula_2, total),
                 bar_x, ty, Tick_Size, cAnchor::Start, false, Soft_Ink);
        ty += 14;
    }
}

double Sample_Panel_Width(const cSample& sample)
{
    double width = 200;
    for (const cFormula_Errors* errors : {&sample.Formula_1, &sample.Formula_2}) {
        width = std::max(width, 17 + Text_Width(std::string(Text_Median) + " " +
                                                    Ulps_Text(errors->Median) + ", " + Text_Max +
                                                    " " + Ulps_Text(errors->Max),
                                                Tick_Size));
    }
    width = std::max(width, 22 + Text_Width("1: 100 %   поровну: 100 %   2: 100 %", Tick_Size));
    return width;
}

// ---- The heat map ------------------------------------------------------------------------------

// A cell's worst deviation; null for an empty cell or one the rows do not reach.
const long double* Cell_Of(const cHeat_Map& map, size_t i, size_t j)
{
    if (j >= map.Worst.size() || i >= map.Worst[j].size() || !map.Worst[j][i]) {
        return nullptr;
    }
    return &*map.Worst[j][i];
}

void Layout_Heat_Map(cLayout& layout, const cAnalysis& analysis, double x, double y, double w,
                     double h)
{
    const cHeat_Map& map = *analysis.Heat_Map;
    Add_Title(layout,
              Titled(std::string(analysis.Mode == cAnalysis_Mode::Lines ? Text_Heat_Map_Title_Lines
                                 : Measures_Error(analysis)             ? Text_Heat_Map_Title_Errors
                                                            : Text_Heat_Map_Title_Intersections) +
                         " (X1, Y1)",
                     analysis),
              x, y, w);
    const size_t nx = map.X1.size();
    const size_t ny = map.Y1.size();

    // The colour scale spans whole binades around the positive worst values.
    bool any_null = false;
    bool any_zero = false;
    bool any_value = false;
    long double min_value = 0;
    long double max_value = 0;
    for (size_t j = 0; j < ny; ++j) {
        for (size_t i = 0; i < nx; ++i) {
            const long double* cell = Cell_Of(map, i, j);
            if (!cell) {
                any_null = true;
            } else if (*cell <= 0) {
                any_zero = true;
            } else if (std::isfinite(*cell)) {
                min_value = any_value ? std::min(min_value, *cell) : *cell;
                max_value = any_value ? std::max(max_value, *cell) : *cell;
                any_value = true;
            }
        }
    }
    int scale_lo = 0;
    int scale_hi = 1;
    if (any_value) {
        scale_lo = static_cast<int>(std::floor(std::log2(min_value)));
        scale_hi = static_cast<int>(std::ceil(std::log2(max_value)));
        if (scale_hi <= scale_lo) {
            scale_hi = scale_lo + 1;
        }
    }

    // The legend's width: its title, the scale's labels, the swatches.
    double scale_label_width = 0;
    for (int k = scale_lo; k <= scale_hi; ++k) {
        scale_label_width = std::max(scale_label_width, Text_Width(Power_Of_Two(k), Tick_Size));
    }
    const std::string tolerance_text = std::string(Text_Tolerance) + " " +
                                       Short_Number(static_cast<double>(analysis.Tolerance), 6);
    const double panel = std::max({Text_Width(Text_Worst, Tick_Size), 16 + 6 + scale_label_width,
                                   20 + Text_Width(Text_No_Pairs, Tick_Size),
                                   20 + Text_Width(tolerance_text, Tick_Size)});

    double y_label_width = 0;
    for (const uint32_t value : map.Y1) {
        y_label_width = std::max(y_label_width, Text_Width(std::to_string(value), Tick_Size));
    }
    double x_label_width = 0;
    for (const uint32_t value : map.X1) {
        x_label_width = std::max(x_label_width, Text_Width(std::to_string(value), Tick_Size));
    }
    const double px = std::round(x + Outer_Margin + Label_Size + 10 + y_label_width + 8);
    const double py = std::round(y + Top_Margin);
    const double avail_w = x + w - Outer_Margin - panel - 20 - px;
    const double avail_h = y + h - (Tick_Size + 10 + Label_Size + 14) - py;
    if (nx == 0 || ny == 0) {
        Add_Text(layout, Text_No_Data, x + w / 2, y + h / 2, Label_Size, cAnchor::Middle, false,
                 Soft_Ink);
        return;
    }
    if (avail_w < 10 || avail_h < 10) {
        return;
    }
    // Square cells.
    const double cell =
        std::min(avail_w / static_cast<double>(nx), avail_h / static_cast<double>(ny));
    const double pw = cell * static_cast<double>(nx);
    const double ph = cell * static_cast<double>(ny);
    const double bottom = std::round(py + ph);

    for (size_t j = 0; j < ny; ++j) {
        for (size_t i = 0; i < nx; ++i) {
            const long double* value = Cell_Of(map, i, j);
            // Cell edges on whole units, so neighbouring cells leave no seam between them.
            const double cx = std::round(px + static_cast<double>(i) * cell);
            const double cy = std::round(bottom - static_cast<double>(j + 1) * cell);
            const double cw = std::round(px + static_cast<double>(i + 1) * cell) - cx;
            const double ch = std::round(bottom - static_cast<double>(j) * cell) - cy;
            cHit hit;
            hit.What = cHit::cWhat::Cell;
            hit.Column = i;
            hit.Row = j;
            if (!value) {
                layout.Shapes.push_back(cBox{cx, cy, cw, ch, Null_Colour, true});
            } else {
                cColour colour = White;
                if (*value > 0) {
                    // A value beyond every finite one takes the scale's top colour.
                    colour = std::isfinite(*value)
                                 ? Scale_Colour(static_cast<double>((std::log2(*value) - scale_lo) /
                                                                    (scale_hi - scale_lo)))
                                 : Scale_Colour(1);
                }
                layout.Shapes.push_back(cBox{cx, cy, cw, ch, colour});
            }
            layout.Regions.push_back({cx, cy, cw, ch, hit});
        }
    }
    const double map_top = std::round(bottom - ph);
    const double map_right = std::round(px + pw);
    layout.Shapes.push_back(
        cFrame{px - 0.5, map_top - 0.5, map_right - px + 1, bottom - map_top + 1, Axis_Colour, 1});

    // Grid coordinates under the cells' centres, thinned so the labels never touch.
    const int x_step = std::max(1, static_cast<int>(std::ceil((x_label_width + 10) / cell)));
    for (size_t i = 0; i < nx; i += x_step) {
        const double cx = px + (static_cast<double>(i) + 0.5) * cell;
        Add_Line(layout, cx, bottom, cx, bottom + 4, Axis_Colour);
        Add_Text(layout, std::to_string(map.X1[i]), cx, bottom + 6 + Tick_Size, Tick_Size,
                 cAnchor::Middle, false, Soft_Ink);
    }
    const int y_step = std::max(1, static_cast<int>(std::ceil((Tick_Size + 10) / cell)));
    for (size_t j = 0; j < ny; j += y_step) {
        const double cy = bottom - (static_cast<double>(j) + 0.5) * cell;
        Add_Line(layout, px - 4, cy, px, cy, Axis_Colour);
        Add_Text(layout, std::to_string(map.Y1[j]), px - 7, cy + Tick_Size * 0.35, Tick_Size,
                 cAnchor::End, false, Soft_Ink);
    }
    Add_Text(layout, "X1", px + pw / 2, y + h - 12, Label_Size, cAnchor::Middle, false, Soft_Ink);
    Add_Text(layout, "Y1", x + Outer_Margin + Label_Size, py + ph / 2, Label_Size, cAnchor::Middle,
             false, Soft_Ink, true);

    // The legend: the colour scale by binade, the tolerance on it, the swatches.
    const double lx = std::round(px + pw + 20);
    Add_Text(layout, Text_Worst, lx, py + Tick_Size, Tick_Size, cAnchor::Start, false, Soft_Ink);
    // The top of the legend's next row.
    double ly = py + Tick_Size + 12;
    if (any_value) {
        const double bar_h = std::max(40.0, std::min(ph * 0.6, ph - 90));
        std::vector<cColour> stops;
        for (int s = 0; s <= 20; ++s) {
            stops.push_back(Scale_Colour(s / 20.0));
        }
        layout.Shapes.push_back(cGradient_Box{lx, ly, 16, bar_h, stops});
        layout.Shapes.push_back(cFrame{lx, ly, 16, bar_h, Axis_Colour, 0.8});
        const double per_binade = bar_h / (scale_hi - scale_lo);
        const int step = std::max(1, static_cast<int>(std::ceil((Tick_Size + 4) / per_binade)));
        for (int k = scale_hi; k >= scale_lo; k -= step) {
            const double ty = ly + (scale_hi - k) * per_binade;
            Add_Line(layout, lx + 16, ty, lx + 20, ty, Axis_Colour);
            Add_Text(layout, Power_Of_Two(k), lx + 23, ty + Tick_Size * 0.35, Tick_Size,
                     cAnchor::Start, false, Soft_Ink);
        }
        const long double tolerance_log = std::log2(analysis.Tolerance);
        if (tolerance_log >= scale_lo && tolerance_log <= scale_hi) {
            const double ty =
                ly +
                static_cast<double>((scale_hi - tolerance_log) / (scale_hi - scale_lo)) * bar_h;
            Add_Line(layout, lx - 3, ty, lx + 19, ty, Tolerance_Colour, 2);
        }
        ly += bar_h + 14;
        if (tolerance_log >= scale_lo && tolerance_log <= scale_hi) {
            Add_Line(layout, lx, ly + 6, lx + 14, ly + 6, Tolerance_Colour, 2);
            Add_Text(layout, tolerance_text, lx + 20, ly + 10, Tick_Size, cAnchor::Start, false,
                     Soft_Ink);
            ly += 20;
        }
    }
    if (any_zero) {
        layout.Shapes.push_back(cBox{lx, ly, 14, 12, White});
        layout.Shapes.push_back(cFrame{lx, ly, 14, 12, Axis_Colour, 0.8});
        Add_Text(layout, "0", lx + 20, ly + 10, Tick_Size, cAnchor::Start, false, Soft_Ink);
        ly += 20;
    }
    if (any_null) {
        layout.Shapes.push_back(cBox{lx, ly, 14, 12, Null_Colour, true});
        layout.Shapes.push_back(cFrame{lx, ly, 14, 12, Axis_Colour, 0.8});
        Add_Text(layout, Text_No_Pairs, lx + 20, ly + 10, Tick_Size, cAnchor::Start, false,
                 Soft_Ink);
    }
}

std::string Question_Text(const cQuestion& question)
{
    return std::string(question.Precision == cPrecision::Extended_64 ? Text_Precision_64
                                                                     : Text_Precision_53) +
           ", " + Text_Grid + " " + std::to_string(question.Grid.Values) + " × " +
           std::to_string(question.Grid.Values) + " " + Text_Grid_Step + " " +
           Group_Digits(question.Grid.Step);
}

uint64_t Count_In(const cBinade_Counts& counts, uint64_t zero, const std::optional<int>& binade)
{
    if (!binade) {
        return zero;
    }
    const auto it = counts.find(*binade);
    return it == counts.end() ? 0 : it->second;
}

} // namespace

std::string Hit_Text(const cAnalysis& analysis, cPicture_Kind kind, const cHit& hit)
{
    const auto range = [&](const char* variable) {
        return hit.Binade ? Power_Of_Two(*hit.Binade) + " ≤ " + variable + " < " +
                                Power_Of_Two(*hit.Binade + 1)
                          : std::string(variable) + " = 0";
    };
    switch (hit.What) {
    case cHit::cWhat::Bin:
        if (kind == cPicture_Kind::Histogram && analysis.Histogram) {
            return range("d") + ": " +
                   Group_Digits(
                       Count_In(analysis.Histogram->Binades, analysis.Histogram->Zero, hit.Binade));
        }
        if (kind == cPicture_Kind::Tail && analysis.Tail) {
            return range("d") + ": " +
                   Group_Digits(Count_In(analysis.Tail->Binades, 0, hit.Binade));
        }
        if (kind == cPicture_Kind::Sample && analysis.Sample) {
            const cFormula_Errors& errors =
                hit.Series == 0 ? analysis.Sample->Formula_1 : analysis.Sample->Formula_2;
            return std::string(hit.Series == 0 ? Text_Formula_1 : Text_Formula_2) + ", " +
                   range("e") + ": " + Group_Digits(Count_In(errors.Ulps, errors.Zero, hit.Binade));
        }
        break;
    case cHit::cWhat::Share:
        if (analysis.Sample) {
            const cNearer& n =
                hit.Series == 0 ? analysis.Sample->Nearer_X : analysis.Sample->Nearer_Y;
            const uint64_t parts[] = {n.Formula_1, n.Tie, n.Formula_2};
            const char* names[] = {Text_Formula_1, Text_Tie, Text_Formula_2};
            const uint64_t part = parts[hit.Part];
            return std::string(Text_Nearer) + " " + Text_Nearer_By + " " +
                   (hit.Series == 0 ? "X" : "Y") + ": " + names[hit.Part] + " — " +
                   Group_Digits(part) + " (" + Percent(part, n.Formula_1 + n.Tie + n.Formula_2) +
                   ")";
        }
        break;
    case cHit::cWhat::Cell:
        if (analysis.Heat_Map) {
            const cHeat_Map& map = *analysis.Heat_Map;
            const long double* value = Cell_Of(map, hit.Column, hit.Row);
            return "X1 = " + std::to_string(map.X1[hit.Column]) +
                   ", Y1 = " + std::to_string(map.Y1[hit.Row]) + ": " +
                   (value ? std::string(Text_Worst) + " " + platform::Float_To_Str(*value)
                          : std::string(Text_No_Pairs));
        }
        break;
    }
    return {};
}

double Text_Width(const std::string& text, double size, bool bold)
{
    thread_local cMetrics metrics;
    Select_Font(metrics.Context, size, bold);
    cairo_text_extents_t extents;
    cairo_text_extents(metrics.Context, text.c_str(), &extents);
    return extents.x_advance;
}

cLayout Layout_Picture(const cAnalysis& analysis, cPicture_Kind kind, double x, double y,
                       double width, double height)
{
    cLayout layout;
    layout.Shapes.push_back(cBox{x, y, width, height, White});
    switch (kind) {
    case cPicture_Kind::Histogram:
        if (analysis.Histogram) {
            Layout_Bars(layout, Histogram_Chart(analysis), x, y, width, height, 0);
            return layout;
        }
        break;
    case cPicture_Kind::Tail:
        if (analysis.Tail) {
            Layout_Bars(layout, Tail_Chart(analysis), x, y, width, height, 0);
            return layout;
        }
        break;
    case cPicture_Kind::Heat_Map:
        if (analysis.Heat_Map) {
            Layout_Heat_Map(layout, analysis, x, y, width, height);
            return layout;
        }
        break;
    case cPicture_Kind::Sample:
        if (analysis.Sample) {
            const cBar_Chart chart = Sample_Chart(analysis);
            const double panel = chart.Bins.empty() ? 0 : Sample_Panel_Width(*analysis.Sample) + 24;
            const double right = Layout_Bars(layout, chart, x, y, width, height, panel);
            if (panel > 0) {
                Layout_Sample_Panel(layout, *analysis.Sample, right + 24, y, panel - 24);
            }
            return layout;
        }
        break;
    }
    Add_Text(layout, Text_No_Data, x + width / 2, y + height / 2, Label_Size, cAnchor::Middle,
             false, Soft_Ink);
    return layout;
}

void Draw_Layout(cairo_t* cr, const cLayout& layout)
{
    cairo_save(cr);
    cMetrics::Set_Font_Options(cr);
    for (const cShape& shape : layout.Shapes) {
        if (const auto* box = std::get_if<cBox>(&shape)) {
            cairo_rectangle(cr, box->X, box->Y, box->W, box->H);
            cairo_set_source_rgba(cr, box->Fill.R, box->Fill.G, box->Fill.B, box->Fill.A);
            cairo_fill(cr);
            if (box->Hatched) {
                cairo_save(cr);
                cairo_rectangle(cr, box->X, box->Y, box->W, box->H);
                cairo_clip(cr);
                cairo_set_source_rgb(cr, 0.68, 0.68, 0.68);
                cairo_set_line_width(cr, 0.7);
                for (double d = -box->H; d < box->W; d += 4) {
                    cairo_move_to(cr, box->X + d, box->Y + box->H);
                    cairo_line_to(cr, box->X + d + box->H, box->Y);
                }
                cairo_stroke(cr);
                cairo_restore(cr);
            }
        } else if (const auto* segment = std::get_if<cSegment>(&shape)) {
            cairo_move_to(cr, segment->X1, segment->Y1);
            cairo_line_to(cr, segment->X2, segment->Y2);
            cairo_set_source_rgba(cr, segment->Stroke.R, segment->Stroke.G, segment->Stroke.B,
                                  segment->Stroke.A);
            cairo_set_line_width(cr, segment->Width);
            const double dashes[] = {5, 3};
            cairo_set_dash(cr, dashes, segment->Dashed ? 2 : 0, 0);
            cairo_stroke(cr);
            cairo_set_dash(cr, nullptr, 0, 0);
        } else if (const auto* gradient = std::get_if<cGradient_Box>(&shape)) {
            cairo_pattern_t* pattern = cairo_pattern_create_linear(
                gradient->X, gradient->Y + gradient->H, gradient->X, gradient->Y);
            const size_t n = gradient->Stops.size();
            for (size_t i = 0; i < n; ++i) {
                const cColour& c = gradient->Stops[i];
                cairo_pattern_add_color_stop_rgba(
                    pattern, n > 1 ? static_cast<double>(i) / static_cast<double>(n - 1) : 0, c.R,
                    c.G, c.B, c.A);
            }
            cairo_rectangle(cr, gradient->X, gradient->Y, gradient->W, gradient->H);
            cairo_set_source(cr, pattern);
            cairo_fill(cr);
            cairo_pattern_destroy(pattern);
        } else if (const auto* frame = std::get_if<cFrame>(&shape)) {
            cairo_rectangle(cr, frame->X, frame->Y, frame->W, frame->H);
            cairo_set_source_rgba(cr, frame->Stroke.R, frame->Stroke.G, frame->Stroke.B,
                                  frame->Stroke.A);
            cairo_set_line_width(cr, frame->Width);
            cairo_stroke(cr);
        }
    }
    for (const cText& text : layout.Texts) {
        Select_Font(cr, text.Size, text.Bold);
        cairo_set_source_rgba(cr, text.Colour.R, text.Colour.G, text.Colour.B, text.Colour.A);
        const double advance = Text_Width(text.Text, text.Size, text.Bold);
        const double shift = text.Anchor == cAnchor::Start    ? 0
                             : text.Anchor == cAnchor::Middle ? advance / 2
                                                              : advance;
        cairo_save(cr);
        cairo_translate(cr, text.X, text.Y);
        if (text.Vertical) {
            cairo_rotate(cr, -M_PI / 2);
        }
        cairo_move_to(cr, -shift, 0);
        cairo_show_text(cr, text.Text.c_str());
        cairo_new_path(cr);
        cairo_restore(cr);
    }
    cairo_restore(cr);
}

cFigure_Layout Layout_Figure(const cAnalysis& analysis)
{
    constexpr double heading = 52;
    const std::vector<cPicture_Kind> kinds = Pictures_Of(analysis);
    cFigure_Layout figure;
    figure.Width = 2 * Default_Picture_Width;
    // Two pictures a row; an odd last one spans the row.
    const size_t rows = (kinds.size() + 1) / 2;
    figure.Height =
        heading + static_cast<double>(std::max<size_t>(rows, 1)) * Default_Picture_Height;
    for (size_t i = 0; i < kinds.size(); ++i) {
        const double row_y = heading + static_cast<double>(i / 2) * Default_Picture_Height;
        const bool spans = i % 2 == 0 && i + 1 == kinds.size();
        figure.Places.push_back(
            {kinds[i], spans ? 0 : static_cast<double>(i % 2) * Default_Picture_Width, row_y,
             spans ? figure.Width : Default_Picture_Width, Default_Picture_Height});
    }
    cLayout& head = figure.Heading;
    head.Shapes.push_back(cBox{0, 0, figure.Width, heading, White});
    const std::string title =
        std::string(analysis.Mode == cAnalysis_Mode::Lines ? Text_Heading_Lines
                                                           : Text_Heading_Intersections) +
        ": " + Question_Text(analysis.Question);
    Add_Text(head, title, Outer_Margin, 32, 17, cAnchor::Start, true);
    if (analysis.Partial) {
        Add_Text(head, Text_Partial_Heading, figure.Width - Outer_Margin, 32, Label_Size,
                 cAnchor::End, true, Tolerance_Colour);
    }
    Add_Line(head, Outer_Margin, heading - 0.5, figure.Width - Outer_Margin, heading - 0.5,
             Grid_Colour);
    return figure;
}

} // namespace plot
