#include "plot/bar_chart.h"

#include "plot/layout_parts.h"
#include "plot/number_texts.h"
#include "plot/plot_texts.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace plot {
namespace {

constexpr cColour Bar_Colour{0.23, 0.44, 0.69};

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

uint64_t Count_In(const cBinade_Counts& counts, uint64_t zero, const std::optional<int>& binade)
{
    if (!binade) {
        return zero;
    }
    const auto it = counts.find(*binade);
    return it == counts.end() ? 0 : it->second;
}

std::string Bin_Label(const cBar_Bin& bin)
{
    return bin.Binade ? Power_Of_Two(*bin.Binade) : "0";
}

// A rectangle of the chart that other texts keep clear of.
struct cSpan {
    double Left, Top, Right, Bottom;

    bool Clear_Of(const cSpan& other) const
    {
        return Right < other.Left || Left > other.Right || Bottom < other.Top || Top > other.Bottom;
    }
};

// Where a bar chart's plot area lies, its log scale of counts and its slots, one per bin.
struct cBar_Plot {
    // The plot area: left, top, right and bottom edges, width and height.
    double Px, Py, Right, Bottom, Pw, Ph;
    // Log scale: the axis starts at a count of 1/2, so a single count still shows a bar.
    double Lo_Log, Hi_Log;
    int Top_Decade;
    // Slots: one per bin; the zero bin stands half a slot apart from the binades.
    bool Has_Zero = false;
    double Slot = 0;
    double Group = 0;
    double Bar = 0;
    size_t Series = 0;
    int Label_Step = 1;

    double Y_Of(double count) const
    {
        return Bottom - (std::log10(count) - Lo_Log) / (Hi_Log - Lo_Log) * Ph;
    }
    double Slot_Left(size_t i) const
    {
        return Px + (static_cast<double>(i) + (Has_Zero && i > 0 ? 0.5 : 0.0)) * Slot;
    }
};

// The plot area of a chart in (x, y, w, h) less `panel` on the right, and its scale: the decades
// up to the largest count, whose labels stand left of the area.
cBar_Plot Plot_Area_Of(const cBar_Chart& chart, double x, double y, double w, double h,
                       double panel)
{
    uint64_t max_count = 0;
    for (const cBar_Bin& bin : chart.Bins) {
        for (const uint64_t count : bin.Counts) {
            max_count = std::max(max_count, count);
        }
    }
    cBar_Plot plot{};
    plot.Lo_Log = std::log10(0.5);
    plot.Top_Decade =
        max_count == 0
            ? 1
            : std::max(1, static_cast<int>(std::floor(std::log10(static_cast<double>(max_count)))) +
                              1);
    plot.Hi_Log = plot.Top_Decade;

    double tick_width = 0;
    for (int d = 0; d <= plot.Top_Decade; ++d) {
        tick_width = std::max(tick_width, Text_Width(Decade_Text(d), Tick_Size));
    }
    plot.Px = std::round(x + Outer_Margin + Label_Size + 10 + tick_width + 8);
    plot.Py = std::round(y + Top_Margin);
    plot.Right = std::round(x + w - Outer_Margin - panel);
    plot.Bottom = std::round(y + h - Bottom_Margin);
    plot.Pw = plot.Right - plot.Px;
    plot.Ph = plot.Bottom - plot.Py;
    return plot;
}

// The slots of a chart with bins, and how far apart its binade labels must stand.
void Set_Slots(cBar_Plot& plot, const cBar_Chart& chart)
{
    plot.Series = chart.Series_Colours.size();
    plot.Has_Zero = !chart.Bins.front().Binade;
    const double units = static_cast<double>(chart.Bins.size()) + (plot.Has_Zero ? 0.5 : 0.0);
    plot.Slot = plot.Pw / units;
    plot.Group = plot.Slot * (plot.Slot >= 6 ? 0.8 : 1.0);
    plot.Bar = plot.Group / static_cast<double>(plot.Series);

    double label_width = 0;
    for (const cBar_Bin& bin : chart.Bins) {
        label_width = std::max(label_width, Text_Width(Bin_Label(bin), Tick_Size));
    }
    plot.Label_Step = std::max(1, static_cast<int>(std::ceil((label_width + 8) / plot.Slot)));
}

// The axes' titles and the decades: grid lines and labels, thinned to keep them 22 units apart.
void Layout_Scale(cLayout& layout, const cBar_Chart& chart, const cBar_Plot& plot, double x,
                  double y, double w, double h)
{
    Add_Text(layout, chart.Y_Title, x + Outer_Margin + Label_Size, plot.Py + plot.Ph / 2,
             Label_Size, cAnchor::Middle, false, Soft_Ink, true);
    Add_Fitted_Text(layout, chart.X_Title, plot.Px + plot.Pw / 2, y + h - 12, x + Outer_Margin,
                    x + w - Outer_Margin, Label_Size, false, Soft_Ink);

    const double per_decade = plot.Ph / (plot.Hi_Log - plot.Lo_Log);
    const int decade_step = std::max(1, static_cast<int>(std::ceil(22 / per_decade)));
    for (int d = 0; d <= plot.Top_Decade && !chart.Bins.empty(); d += decade_step) {
        const double ty = std::round(plot.Y_Of(std::pow(10.0, d))) + 0.5;
        Add_Line(layout, plot.Px, ty, plot.Right, ty, Grid_Colour);
        Add_Line(layout, plot.Px - 4, ty, plot.Px, ty, Axis_Colour);
        Add_Text(layout, Decade_Text(d), plot.Px - 7, ty + Tick_Size * 0.35, Tick_Size,
                 cAnchor::End, false, Soft_Ink);
    }
}

// The tolerance's mark and label. The tolerance's binade starts at 2^k <= tolerance; the mark
// stands at that bin's left edge, or at the plot's left when every counted binade lies above it.
// Returns the label's span, which the counts over the bars keep clear of.
std::optional<cSpan> Layout_Tolerance(cLayout& layout, const cBar_Chart& chart,
                                      const cBar_Plot& plot)
{
    const int k = Binade_Of(chart.Tolerance);
    std::optional<size_t> index;
    for (size_t i = 0; i < chart.Bins.size(); ++i) {
        if (chart.Bins[i].Binade == k) {
            index = i;
        }
    }
    const size_t first_binade = plot.Has_Zero ? 1 : 0;
    const bool below = !index;
    if (first_binade >= chart.Bins.size()) {
        return std::nullopt;
    }
    const double tx = std::round(plot.Slot_Left(index.value_or(first_binade))) + 0.5;
    Add_Line(layout, tx, plot.Py, tx, plot.Bottom, Tolerance_Colour, 1.5, true);
    const std::string text = std::string(below ? Text_Tolerance_Below : Text_Tolerance) + " " +
                             Short_Number(static_cast<double>(chart.Tolerance), 6);
    const bool room_right = tx + 5 + Text_Width(text, Tick_Size) <= plot.Right;
    const double width = Text_Width(text, Tick_Size);
    const double left = room_right ? tx + 5 : tx - 5 - width;
    Add_Text(layout, text, left, plot.Py + Tick_Size, Tick_Size, cAnchor::Start, false,
             Tolerance_Colour);
    return cSpan{left, plot.Py, left + width, plot.Py + Tick_Size * 1.25};
}

// One bar of series s in the slot at `left`; with a single series, few wide bins (a tail) carry
// their exact count over the bar.
void Layout_Bar(cLayout& layout, const cBar_Chart& chart, const cBar_Plot& plot, double left,
                size_t s, uint64_t count, const std::optional<cSpan>& tolerance_label)
{
    const double top = plot.Y_Of(static_cast<double>(count));
    layout.Shapes.push_back(
        cBox{left + (plot.Slot - plot.Group) / 2 + static_cast<double>(s) * plot.Bar, top, plot.Bar,
             plot.Bottom - top, chart.Series_Colours[s]});
    const std::string value = Group_Digits(count);
    const double half = Text_Width(value, Tick_Size) / 2;
    const double cx = left + plot.Slot / 2;
    const cSpan span{cx - half, top - 4 - Tick_Size, cx + half, top - 4 + Tick_Size * 0.25};
    const bool clear = !tolerance_label || span.Clear_Of(*tolerance_label);
    if (plot.Series == 1 && 2 * half + 2 <= plot.Slot && clear) {
        Add_Text(layout, value, cx, top - 4, Tick_Size, cAnchor::Middle, false, Ink);
    }
}

// A bin's bars, one per series, and the regions hover finds them by.
void Layout_Bin(cLayout& layout, const cBar_Chart& chart, const cBar_Plot& plot, size_t i,
                const std::optional<cSpan>& tolerance_label)
{
    const cBar_Bin& bin = chart.Bins[i];
    const double left = plot.Slot_Left(i);
    for (size_t s = 0; s < plot.Series; ++s) {
        const uint64_t count = bin.Counts[s];
        if (count > 0) {
            Layout_Bar(layout, chart, plot, left, s, count, tolerance_label);
        } else if (plot.Series == 1 && Text_Width("0", Tick_Size) + 6 <= plot.Slot) {
            // A counted zero says so, where a missing bar alone might read as not counted.
            Add_Text(layout, "0", left + plot.Slot / 2, plot.Bottom - 4, Tick_Size, cAnchor::Middle,
                     false, Soft_Ink);
        }
        cHit hit;
        hit.What = cHit::cWhat::Bin;
        hit.Binade = bin.Binade;
        hit.Series = static_cast<int>(s);
        const double region_width = plot.Slot / static_cast<double>(plot.Series);
        layout.Regions.push_back(
            {left + static_cast<double>(s) * region_width, plot.Py, region_width, plot.Ph, hit});
    }
}

// A bin's label under the axis: binades whose k is a multiple of the step are labelled, unless
// the label would touch the one before (the zero bin's). Returns the right edge of the last label.
double Layout_Bin_Label(cLayout& layout, const cBar_Bin& bin, const cBar_Plot& plot, size_t i,
                        double last_label_right)
{
    const std::string label = Bin_Label(bin);
    const double cx = std::round(plot.Slot_Left(i) + plot.Slot / 2) + 0.5;
    const double half = Text_Width(label, Tick_Size) / 2;
    if ((!bin.Binade || *bin.Binade % plot.Label_Step == 0) && cx - half >= last_label_right + 6) {
        Add_Line(layout, cx, plot.Bottom, cx, plot.Bottom + 4, Axis_Colour);
        Add_Text(layout, label, cx, plot.Bottom + 6 + Tick_Size, Tick_Size, cAnchor::Middle, false,
                 Soft_Ink);
        return cx + half;
    }
    return last_label_right;
}

// A chart of deviations by binade with the tolerance marked, yet without bins.
cBar_Chart Deviation_Chart(const std::string& title, const std::string& y_title,
                           const std::string& empty_message, const cAnalysis& analysis)
{
    cBar_Chart chart;
    chart.Title = Titled(title, analysis);
    chart.X_Title = (Measures_Error(analysis) ? Text_Axis_Error : Text_Axis_Deviation).Shown();
    chart.Y_Title = y_title;
    chart.Series_Colours = {Bar_Colour};
    chart.Mark_Tolerance = true;
    chart.Tolerance = analysis.Tolerance;
    chart.Empty_Message = empty_message;
    return chart;
}

} // namespace

double Layout_Bars(cLayout& layout, const cBar_Chart& chart, double x, double y, double w, double h,
                   double panel)
{
    Add_Title(layout, chart.Title, x, y, w);
    cBar_Plot plot = Plot_Area_Of(chart, x, y, w, h, panel);
    if (plot.Pw < 20 || plot.Ph < 20) {
        return plot.Right;
    }
    Layout_Scale(layout, chart, plot, x, y, w, h);
    if (chart.Bins.empty()) {
        Add_Line(layout, plot.Px - 0.5, plot.Py, plot.Px - 0.5, plot.Bottom, Axis_Colour);
        Add_Line(layout, plot.Px, plot.Bottom + 0.5, plot.Right, plot.Bottom + 0.5, Axis_Colour);
        Add_Text(layout, chart.Empty_Message, plot.Px + plot.Pw / 2, plot.Py + plot.Ph / 2,
                 Label_Size, cAnchor::Middle, false, Soft_Ink);
        return plot.Right;
    }
    Set_Slots(plot, chart);
    const std::optional<cSpan> tolerance_label =
        chart.Mark_Tolerance ? Layout_Tolerance(layout, chart, plot) : std::nullopt;
    double last_label_right = -std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < chart.Bins.size(); ++i) {
        Layout_Bin(layout, chart, plot, i, tolerance_label);
        last_label_right = Layout_Bin_Label(layout, chart.Bins[i], plot, i, last_label_right);
    }
    Add_Line(layout, plot.Px - 0.5, plot.Py, plot.Px - 0.5, plot.Bottom + 1, Axis_Colour);
    Add_Line(layout, plot.Px - 1, plot.Bottom + 0.5, plot.Right, plot.Bottom + 0.5, Axis_Colour);
    return plot.Right;
}

cBar_Chart Histogram_Chart(const cAnalysis& analysis)
{
    const cHistogram& histogram = *analysis.Histogram;
    cBar_Chart chart =
        Deviation_Chart(Text_Histogram_Title, Text_Axis_Checks, Text_No_Data, analysis);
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
    cBar_Chart chart = Deviation_Chart(Text_Tail_Title, Text_Axis_Pairs, Text_Empty_Tail, analysis);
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

std::string Bin_Text(const cAnalysis& analysis, cPicture_Kind kind, const cHit& hit)
{
    const auto range = [&](const char* variable) {
        return hit.Binade ? Power_Of_Two(*hit.Binade) + " ≤ " + variable + " < " +
                                Power_Of_Two(*hit.Binade + 1)
                          : std::string(variable) + " = 0";
    };
    if (kind == cPicture_Kind::Histogram && analysis.Histogram) {
        return range("d") + ": " +
               Group_Digits(
                   Count_In(analysis.Histogram->Binades, analysis.Histogram->Zero, hit.Binade));
    }
    if (kind == cPicture_Kind::Tail && analysis.Tail) {
        return range("d") + ": " + Group_Digits(Count_In(analysis.Tail->Binades, 0, hit.Binade));
    }
    if (kind == cPicture_Kind::Sample && analysis.Sample) {
        const cFormula_Errors& errors =
            hit.Series == 0 ? analysis.Sample->Formula_1 : analysis.Sample->Formula_2;
        return std::string(hit.Series == 0 ? Text_Formula_1 : Text_Formula_2) + ", " + range("e") +
               ": " + Group_Digits(Count_In(errors.Ulps, errors.Zero, hit.Binade));
    }
    return {};
}

} // namespace plot
