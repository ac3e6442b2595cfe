/*
 * Appends texts, segments and titles to a cLayout and composes title strings. The helpers push
 * onto the layout's Texts or Shapes and draw nothing themselves. Text too wide for its room gets a
 * smaller font size, never a cut.
 */
#include "plot/layout_parts.h"

#include "core/question_texts.h"
#include "plot/plot_texts.h"

#include <algorithm>

namespace plot {

void Add_Text(cLayout& layout, std::string text, double x, double y, double size, cAnchor anchor,
              bool bold, cColour colour, bool vertical)
{
    layout.Texts.push_back({std::move(text), x, y, size, anchor, bold, vertical, colour});
}

void Add_Line(cLayout& layout, double x1, double y1, double x2, double y2, cColour colour,
              double width, bool dashed)
{
    layout.Shapes.push_back(cSegment{x1, y1, x2, y2, colour, width, dashed});
}

void Add_Fitted_Text(cLayout& layout, const std::string& text, double centre, double y, double left,
                     double right, double size, bool bold, cColour colour)
{
    const double room = right - left;
    const double width = Text_Width(text, size, bold);
    // Width is taken to scale with size: a text 200 wide at size 12 in a room of 150 gets size 9.
    // Without positive room the size stays.
    if (width > room && room > 0) {
        size = size * room / width;
    }
    // Capping at half the room makes both clamp limits meet in the middle once the text fills it.
    // Within 0 to 100, a text 40 wide centred on 5 moves to 20.
    const double half = std::min(width, room) / 2;
    Add_Text(layout, text, std::clamp(centre, left + half, right - half), y, size, cAnchor::Middle,
             bold, colour);
}

bool Measures_Error(const cAnalysis& analysis)
{
    return analysis.Mode == cMode::Intersections &&
           analysis.Question.Measure != core::cMeasure::Deviation;
}

std::string Titled(const std::string& title_text, const cAnalysis& analysis)
{
    std::string title = title_text;
    if (Measures_Error(analysis)) {
        title += ": " + Measure_Text(analysis.Question.Measure).Shown();
    }
    return analysis.Partial ? title + Text_Partial : title;
}

void Add_Title(cLayout& layout, const std::string& title, double x, double y, double w)
{
    const double room = w - 2 * Outer_Margin;
    const double width = Text_Width(title, Title_Size, true);
    const double size = width > room && room > 0 ? Title_Size * room / width : Title_Size;
    Add_Text(layout, title, x + Outer_Margin, y + 22, size, cAnchor::Start, true);
}

} // namespace plot
