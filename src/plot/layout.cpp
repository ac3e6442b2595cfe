/*
 * Decides what goes where in a picture or a whole figure, and turns a hit back into its hover
 * text. Layout_Picture paints a white ground and hands the area to the bar chart, heat map or
 * sample code, falling back to a message when the analysis lacks that result. Layout_Figure makes
 * only the heading and the rectangles of the pictures; their contents come from separate calls to
 * Layout_Picture. Hit_Text goes the other way, choosing the text by the kind of region that was
 * hit.
 */
#include "plot/layout.h"

#include "plot/bar_chart.h"
#include "plot/heat_map.h"
#include "plot/layout_parts.h"
#include "plot/number_texts.h"
#include "plot/plot_texts.h"
#include "plot/sample_panel.h"

#include <algorithm>

namespace plot {
namespace {

std::string Question_Text(const cQuestion& question)
{
    return std::string(question.Precision == cPrecision::Extended_64 ? Text_Precision_64
                                                                     : Text_Precision_53) +
           ", " + Text_Grid + " " + std::to_string(question.Grid.Values) + " × " +
           std::to_string(question.Grid.Values) + " " + Text_Grid_Step + " " +
           Group_Digits(question.Grid.Step);
}

// The sample's bars with its panel on their right, when it has bars.
void Layout_Sample(cLayout& layout, const cAnalysis& analysis, double x, double y, double width,
                   double height)
{
    const cBar_Chart chart = Sample_Chart(analysis);
    // The 24 is the gap between bars and panel, reserved together with the panel's own width. A
    // panel 200 wide reserves 224, starts at right + 24 and gets its 200 back below. Without bins
    // nothing is reserved and the panel is left out.
    const double panel = chart.Bins.empty() ? 0 : Sample_Panel_Width(*analysis.Sample) + 24;
    const double right = Layout_Bars(layout, chart, x, y, width, height, panel);
    if (panel > 0) {
        Layout_Sample_Panel(layout, *analysis.Sample, right + 24, y, panel - 24);
    }
}

} // namespace

// The hit must come from a layout of the same analysis, because Cell_Text indexes the grid
// coordinates with its column and row. Shares and cells give an empty string when their result is
// absent; for bins that case is left to Bin_Text, which also needs the kind to tell the charts
// apart.
std::string Hit_Text(const cAnalysis& analysis, cPicture_Kind kind, const cHit& hit)
{
    switch (hit.What) {
    case cHit::cWhat::Bin:
        return Bin_Text(analysis, kind, hit);
    case cHit::cWhat::Share:
        return analysis.Sample ? Share_Text(*analysis.Sample, hit) : std::string();
    case cHit::cWhat::Cell:
        return analysis.Heat_Map ? Cell_Text(analysis, hit) : std::string();
    }
    return {};
}

cLayout Layout_Picture(const cAnalysis& analysis, cPicture_Kind kind, double x, double y,
                       double width, double height)
{
    cLayout layout;
    // Goes in first because shapes are drawn in order; added later, it would cover the picture.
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
            Layout_Sample(layout, analysis, x, y, width, height);
            return layout;
        }
        break;
    }
    // Reached only when the requested result is absent, since each case that lays out a picture
    // returns by itself.
    Add_Text(layout, Text_No_Data, x + width / 2, y + height / 2, Label_Size, cAnchor::Middle,
             false, Soft_Ink);
    return layout;
}

cFigure_Layout Layout_Figure(const cAnalysis& analysis)
{
    constexpr double heading = 52;
    const std::vector<cPicture_Kind> kinds = Pictures_Of(analysis);
    cFigure_Layout figure;
    figure.Width = 2 * Default_Picture_Width;
    // Two pictures a row; an odd last one spans the row.
    const size_t rows = (kinds.size() + 1) / 2;
    // At least one row is kept, so a figure without pictures still has a height beyond its
    // heading.
    figure.Height =
        heading + static_cast<double>(std::max<size_t>(rows, 1)) * Default_Picture_Height;
    for (size_t i = 0; i < kinds.size(); ++i) {
        const size_t row = i / 2;
        const double row_y = heading + static_cast<double>(row) * Default_Picture_Height;
        // True only for a last picture with no partner. Of three pictures, i = 2 lands in row 1
        // and spans both columns from x = 0, while i = 0 and i = 1 share row 0.
        const bool spans = i % 2 == 0 && i + 1 == kinds.size();
        figure.Places.push_back(
            {kinds[i], spans ? 0 : static_cast<double>(i % 2) * Default_Picture_Width, row_y,
             spans ? figure.Width : Default_Picture_Width, Default_Picture_Height});
    }
    cLayout& head = figure.Heading;
    head.Shapes.push_back(cBox{0, 0, figure.Width, heading, White});
    const std::string title =
        std::string(analysis.Mode == cMode::Lines ? Text_Heading_Lines
                                                  : Text_Heading_Intersections) +
        ": " + Question_Text(analysis.Question);
    Add_Text(head, title, Outer_Margin, 32, 17, cAnchor::Start, true);
    // Anchored at its end, so the note grows leftwards from the right margin, towards the title on
    // the same baseline.
    if (analysis.Partial) {
        Add_Text(head, Text_Partial_Heading, figure.Width - Outer_Margin, 32, Label_Size,
                 cAnchor::End, true, Tolerance_Colour);
    }
    Add_Line(head, Outer_Margin, heading - 0.5, figure.Width - Outer_Margin, heading - 0.5,
             Grid_Colour);
    return figure;
}

} // namespace plot
