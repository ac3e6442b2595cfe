/*
 * Lays out the panel beside a sample's plot: each formula's median and maximum error, then for X
 * and Y a bar showing how often each formula was nearer or the two tied. A running baseline ty
 * passes down through the rows. Each bar part leaves a region whose Series and Part let Share_Text
 * recover its count for the hover.
 */
#include "plot/sample_panel.h"

#include "plot/layout_parts.h"
#include "plot/number_texts.h"
#include "plot/plot_texts.h"

#include <algorithm>

namespace plot {
namespace {

constexpr cColour Tie_Colour{0.78, 0.78, 0.78};

// A missing value shows as a dash, which keeps it distinct from an error of 0.
std::string Ulps_Text(const std::optional<long double>& value)
{
    return value ? Short_Number(static_cast<double>(*value)) + " " + Text_Ulp : "—";
}

// A formula's median and maximum error.
std::string Errors_Text(const cFormula_Errors& errors)
{
    return std::string(Text_Median) + " " + Ulps_Text(errors.Median) + ", " + Text_Max + " " +
           Ulps_Text(errors.Max);
}

std::string Shares_Text(const std::string& formula_1, const std::string& tie,
                        const std::string& formula_2)
{
    return "1: " + formula_1 + "   " + Text_Tie + ": " + tie + "   2: " + formula_2;
}

// The bar of one axis (0: X, 1: Y) split into the shares of formula 1, ties and formula 2, its
// regions, and the percentages under it. Returns the top of the next row.
double Layout_Nearer_Bar(cLayout& layout, const cNearer& n, int axis, double x, double ty, double w)
{
    const double bar_x = x + 22;
    const double bar_w = w - 22;
    const uint64_t total = n.Formula_1 + n.Tie + n.Formula_2;
    Add_Text(layout, axis == 0 ? "X" : "Y", x, ty + 11, Label_Size, cAnchor::Start, true, Soft_Ink);
    const uint64_t parts[] = {n.Formula_1, n.Tie, n.Formula_2};
    const cColour part_colours[] = {Formula_1_Colour, Tie_Colour, Formula_2_Colour};
    double px = bar_x;
    for (int p = 0; p < 3; ++p) {
        // With nothing counted the shares are 0, which avoids dividing by zero and leaves an empty
        // frame. Counts of 50, 25 and 25 on a bar 200 wide give parts of 100, 50 and 50.
        const double share =
            total == 0 ? 0 : static_cast<double>(parts[p]) / static_cast<double>(total);
        const double pw = bar_w * share;
        if (pw > 0) {
            layout.Shapes.push_back(cBox{px, ty, pw, 14, part_colours[p]});
        }
        cHit hit;
        hit.What = cHit::cWhat::Share;
        hit.Series = axis;
        // Share_Text indexes its own arrays with this number, so both must keep the order formula
        // 1, tie, formula 2.
        hit.Part = p;
        layout.Regions.push_back({px, ty, pw, 14, hit});
        px += pw;
    }
    // Added after the parts so that the outline is drawn over their fills.
    layout.Shapes.push_back(cFrame{bar_x, ty, bar_w, 14, Axis_Colour, 0.8});
    // Moves from the bar's top to the baseline of the percentages, 29 lower; with the 14 added on
    // return, a row takes 43.
    ty += 14 + Tick_Size + 4;
    Add_Text(layout,
             Shares_Text(Percent(n.Formula_1, total), Percent(n.Tie, total),
                         Percent(n.Formula_2, total)),
             bar_x, ty, Tick_Size, cAnchor::Start, false, Soft_Ink);
    return ty + 14;
}

} // namespace

void Layout_Sample_Panel(cLayout& layout, const cSample& sample, double x, double y, double w)
{
    double ty = y + Top_Margin + Label_Size;
    const cFormula_Errors* errors[] = {&sample.Formula_1, &sample.Formula_2};
    const platform::cText names[] = {Text_Formula_1, Text_Formula_2};
    const cColour colours[] = {Formula_1_Colour, Formula_2_Colour};
    for (int f = 0; f < 2; ++f) {
        // ty is a text baseline, so the colour square starts 10 above it to stand level with the
        // name.
        layout.Shapes.push_back(cBox{x, ty - 10, 11, 11, colours[f]});
        Add_Text(layout, names[f], x + 17, ty, Label_Size, cAnchor::Start, true);
        ty += Tick_Size + 7;
        Add_Text(layout, Errors_Text(*errors[f]), x + 17, ty, Tick_Size, cAnchor::Start, false,
                 Soft_Ink);
        ty += Label_Size + 14;
    }

    Add_Text(layout, Text_Nearer, x, ty, Label_Size, cAnchor::Start, true);
    ty += 10;
    const cNearer* nearer[] = {&sample.Nearer_X, &sample.Nearer_Y};
    for (int a = 0; a < 2; ++a) {
        ty = Layout_Nearer_Bar(layout, *nearer[a], a, x, ty, w);
    }
}

// The offsets 17 and 22 repeat the indents used in Layout_Sample_Panel and Layout_Nearer_Bar and
// must change with them. The width never falls below 200.
double Sample_Panel_Width(const cSample& sample)
{
    double width = 200;
    for (const cFormula_Errors* errors : {&sample.Formula_1, &sample.Formula_2}) {
        width = std::max(width, 17 + Text_Width(Errors_Text(*errors), Tick_Size));
    }
    width = std::max(width, 22 + Text_Width(Shares_Text("100 %", "100 %", "100 %"), Tick_Size));
    return width;
}

std::string Share_Text(const cSample& sample, const cHit& hit)
{
    const cNearer& n = hit.Series == 0 ? sample.Nearer_X : sample.Nearer_Y;
    const uint64_t parts[] = {n.Formula_1, n.Tie, n.Formula_2};
    const platform::cText names[] = {Text_Formula_1, Text_Tie, Text_Formula_2};
    // hit.Part must be 0, 1 or 2, as Layout_Nearer_Bar sets it. With 25 ties among 100 on X the
    // text ends in "поровну — 25 (25 %)".
    const uint64_t part = parts[hit.Part];
    return std::string(Text_Nearer) + " " + Text_Nearer_By + " " + (hit.Series == 0 ? "X" : "Y") +
           ": " + names[hit.Part] + " — " + Group_Digits(part) + " (" +
           Percent(part, n.Formula_1 + n.Tie + n.Formula_2) + ")";
}

} // namespace plot
