#pragma once

#include "plot/layout.h"

#include <string>

// What the pictures' layouts share: their sizes and colours, and the helpers that add texts,
// lines and titles to a layout.

namespace plot {

inline constexpr double Title_Size = 14;
inline constexpr double Label_Size = 12;
inline constexpr double Tick_Size = 11;
// Room above the plot area for the title and the labels at its top.
inline constexpr double Top_Margin = 44;
inline constexpr double Outer_Margin = 12;
// Room under the plot area for the tick labels and the axis title.
inline constexpr double Bottom_Margin = Tick_Size + 10 + Label_Size + 14;

inline constexpr cColour White{1, 1, 1};
inline constexpr cColour Ink{0.13, 0.13, 0.13};
inline constexpr cColour Soft_Ink{0.38, 0.38, 0.38};
inline constexpr cColour Axis_Colour{0.45, 0.45, 0.45};
inline constexpr cColour Grid_Colour{0.89, 0.89, 0.89};
inline constexpr cColour Tolerance_Colour{0.80, 0.12, 0.14};
inline constexpr cColour Formula_1_Colour{0.23, 0.44, 0.69};
inline constexpr cColour Formula_2_Colour{0.93, 0.49, 0.16};

void Add_Text(cLayout& layout, std::string text, double x, double y, double size,
              cAnchor anchor = cAnchor::Start, bool bold = false, cColour colour = Ink,
              bool vertical = false);

void Add_Line(cLayout& layout, double x1, double y1, double x2, double y2, cColour colour,
              double width = 1, bool dashed = false);

// A text centred on `centre` but kept within [left, right]; shrunk when it is wider than that.
void Add_Fitted_Text(cLayout& layout, const std::string& text, double centre, double y, double left,
                     double right, double size, bool bold, cColour colour);

// Whether the pairs' values are one formula's true errors rather than the deviation.
bool Measures_Error(const cAnalysis& analysis);

// A picture's title, naming an error measure and marked when the run was cancelled.
std::string Titled(const std::string& title_text, const cAnalysis& analysis);

// The title of a picture, left-aligned over its rectangle.
void Add_Title(cLayout& layout, const std::string& title, double x, double y, double w);

} // namespace plot
