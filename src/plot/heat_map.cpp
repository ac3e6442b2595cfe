#include "plot/heat_map.h"

#include "platform/convert.h"
#include "plot/layout_parts.h"
#include "plot/number_texts.h"
#include "plot/plot_texts.h"

#include <algorithm>
#include <cmath>

namespace plot {
namespace {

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

// A cell's worst deviation; null for an empty cell or one the rows do not reach.
const long double* Cell_Of(const cHeat_Map& map, size_t i, size_t j)
{
    if (j >= map.Worst.size() || i >= map.Worst[j].size() || !map.Worst[j][i]) {
        return nullptr;
    }
    return &*map.Worst[j][i];
}

// What the cells hold, and the colour scale: whole binades Lo..Hi around the positive finite
// worst values.
struct cCell_Scale {
    bool Any_Null = false;
    bool Any_Zero = false;
    bool Any_Value = false;
    int Lo = 0;
    int Hi = 1;
};

cCell_Scale Scale_Of(const cHeat_Map& map)
{
    cCell_Scale scale;
    long double min_value = 0;
    long double max_value = 0;
    for (size_t j = 0; j < map.Y1.size(); ++j) {
        for (size_t i = 0; i < map.X1.size(); ++i) {
            const long double* cell = Cell_Of(map, i, j);
            if (!cell) {
                scale.Any_Null = true;
            } else if (*cell <= 0) {
                scale.Any_Zero = true;
            } else if (std::isfinite(*cell)) {
                min_value = scale.Any_Value ? std::min(min_value, *cell) : *cell;
                max_value = scale.Any_Value ? std::max(max_value, *cell) : *cell;
                scale.Any_Value = true;
            }
        }
    }
    if (scale.Any_Value) {
        scale.Lo = static_cast<int>(std::floor(std::log2(min_value)));
        scale.Hi = static_cast<int>(std::ceil(std::log2(max_value)));
        if (scale.Hi <= scale.Lo) {
            scale.Hi = scale.Lo + 1;
        }
    }
    return scale;
}

std::string Tolerance_Text(const cAnalysis& analysis)
{
    return std::string(Text_Tolerance) + " " +
           Short_Number(static_cast<double>(analysis.Tolerance), 6);
}

// What a cell holds: the worst deviation, or under an error measure the worst error.
const platform::cText& Worst_Text(const cAnalysis& analysis)
{
    return Measures_Error(analysis) ? Text_Worst_Error : Text_Worst;
}

// The legend's width: its title, the scale's labels, the swatches.
double Legend_Width(const cCell_Scale& scale, const cAnalysis& analysis)
{
    double scale_label_width = 0;
    for (int k = scale.Lo; k <= scale.Hi; ++k) {
        scale_label_width = std::max(scale_label_width, Text_Width(Power_Of_Two(k), Tick_Size));
    }
    return std::max({Text_Width(Worst_Text(analysis), Tick_Size), 16 + 6 + scale_label_width,
                     20 + Text_Width(Text_No_Pairs, Tick_Size),
                     20 + Text_Width(Tolerance_Text(analysis), Tick_Size)});
}

double Widest_Label(const std::vector<uint32_t>& values)
{
    double width = 0;
    for (const uint32_t value : values) {
        width = std::max(width, Text_Width(std::to_string(value), Tick_Size));
    }
    return width;
}

// The map's area: square cells of side Cell from (Px, Bottom) rightwards and upwards.
struct cMap_Area {
    double Px, Py, Pw, Ph, Bottom, Cell;
};

// A cell's colour: white for a zero, the scale's colour of its binade for a positive value, the
// scale's top for a value beyond every finite one.
cColour Cell_Colour(long double value, const cCell_Scale& scale)
{
    if (value > 0) {
        return std::isfinite(value) ? Scale_Colour(static_cast<double>(
                                          (std::log2(value) - scale.Lo) / (scale.Hi - scale.Lo)))
                                    : Scale_Colour(1);
    }
    return White;
}

// The cells with their regions, and the frame around them. Empty cells are hatched.
void Layout_Cells(cLayout& layout, const cHeat_Map& map, const cCell_Scale& scale,
                  const cMap_Area& area)
{
    for (size_t j = 0; j < map.Y1.size(); ++j) {
        for (size_t i = 0; i < map.X1.size(); ++i) {
            const long double* value = Cell_Of(map, i, j);
            // Cell edges on whole units, so neighbouring cells leave no seam between them.
            const double cx = std::round(area.Px + static_cast<double>(i) * area.Cell);
            const double cy = std::round(area.Bottom - static_cast<double>(j + 1) * area.Cell);
            const double cw = std::round(area.Px + static_cast<double>(i + 1) * area.Cell) - cx;
            const double ch = std::round(area.Bottom - static_cast<double>(j) * area.Cell) - cy;
            cHit hit;
            hit.What = cHit::cWhat::Cell;
            hit.Column = i;
            hit.Row = j;
            if (!value) {
                layout.Shapes.push_back(cBox{cx, cy, cw, ch, Null_Colour, true});
            } else {
                layout.Shapes.push_back(cBox{cx, cy, cw, ch, Cell_Colour(*value, scale)});
            }
            layout.Regions.push_back({cx, cy, cw, ch, hit});
        }
    }
    const double map_top = std::round(area.Bottom - area.Ph);
    const double map_right = std::round(area.Px + area.Pw);
    layout.Shapes.push_back(cFrame{area.Px - 0.5, map_top - 0.5, map_right - area.Px + 1,
                                   area.Bottom - map_top + 1, Axis_Colour, 1});
}

// Grid coordinates under and beside the cells' centres, thinned so the labels never touch, and
// the axes' names.
void Layout_Coordinates(cLayout& layout, const cHeat_Map& map, const cMap_Area& area, double x,
                        double y, double h)
{
    const double x_label_width = Widest_Label(map.X1);
    const int x_step = std::max(1, static_cast<int>(std::ceil((x_label_width + 10) / area.Cell)));
    for (size_t i = 0; i < map.X1.size(); i += x_step) {
        const double cx = area.Px + (static_cast<double>(i) + 0.5) * area.Cell;
        Add_Line(layout, cx, area.Bottom, cx, area.Bottom + 4, Axis_Colour);
        Add_Text(layout, std::to_string(map.X1[i]), cx, area.Bottom + 6 + Tick_Size, Tick_Size,
                 cAnchor::Middle, false, Soft_Ink);
    }
    const int y_step = std::max(1, static_cast<int>(std::ceil((Tick_Size + 10) / area.Cell)));
    for (size_t j = 0; j < map.Y1.size(); j += y_step) {
        const double cy = area.Bottom - (static_cast<double>(j) + 0.5) * area.Cell;
        Add_Line(layout, area.Px - 4, cy, area.Px, cy, Axis_Colour);
        Add_Text(layout, std::to_string(map.Y1[j]), area.Px - 7, cy + Tick_Size * 0.35, Tick_Size,
                 cAnchor::End, false, Soft_Ink);
    }
    Add_Text(layout, "X1", area.Px + area.Pw / 2, y + h - 12, Label_Size, cAnchor::Middle, false,
             Soft_Ink);
    Add_Text(layout, "Y1", x + Outer_Margin + Label_Size, area.Py + area.Ph / 2, Label_Size,
             cAnchor::Middle, false, Soft_Ink, true);
}

// The legend's colour bar from (lx, ly) down, its binades and the tolerance on it, and the
// tolerance's swatch under it when the scale holds it. Returns the top of the legend's next row.
double Layout_Colour_Bar(cLayout& layout, const cAnalysis& analysis, const cCell_Scale& scale,
                         double lx, double ly, double ph)
{
    const double bar_h = std::max(40.0, std::min(ph * 0.6, ph - 90));
    std::vector<cColour> stops;
    for (int s = 0; s <= 20; ++s) {
        stops.push_back(Scale_Colour(s / 20.0));
    }
    layout.Shapes.push_back(cGradient_Box{lx, ly, 16, bar_h, stops});
    layout.Shapes.push_back(cFrame{lx, ly, 16, bar_h, Axis_Colour, 0.8});
    const double per_binade = bar_h / (scale.Hi - scale.Lo);
    const int step = std::max(1, static_cast<int>(std::ceil((Tick_Size + 4) / per_binade)));
    for (int k = scale.Hi; k >= scale.Lo; k -= step) {
        const double ty = ly + (scale.Hi - k) * per_binade;
        Add_Line(layout, lx + 16, ty, lx + 20, ty, Axis_Colour);
        Add_Text(layout, Power_Of_Two(k), lx + 23, ty + Tick_Size * 0.35, Tick_Size, cAnchor::Start,
                 false, Soft_Ink);
    }
    const long double tolerance_log = std::log2(analysis.Tolerance);
    const bool on_scale = tolerance_log >= scale.Lo && tolerance_log <= scale.Hi;
    if (on_scale) {
        const double ty =
            ly + static_cast<double>((scale.Hi - tolerance_log) / (scale.Hi - scale.Lo)) * bar_h;
        Add_Line(layout, lx - 3, ty, lx + 19, ty, Tolerance_Colour, 2);
    }
    ly += bar_h + 14;
    if (on_scale) {
        Add_Line(layout, lx, ly + 6, lx + 14, ly + 6, Tolerance_Colour, 2);
        Add_Text(layout, Tolerance_Text(analysis), lx + 20, ly + 10, Tick_Size, cAnchor::Start,
                 false, Soft_Ink);
        ly += 20;
    }
    return ly;
}

// A swatch of the legend with its text at (lx, ly).
void Add_Swatch(cLayout& layout, const cBox& swatch, const std::string& text)
{
    layout.Shapes.push_back(swatch);
    layout.Shapes.push_back(cFrame{swatch.X, swatch.Y, 14, 12, Axis_Colour, 0.8});
    Add_Text(layout, text, swatch.X + 20, swatch.Y + 10, Tick_Size, cAnchor::Start, false,
             Soft_Ink);
}

// The legend at lx: the colour scale by binade, the tolerance on it, the swatches.
void Layout_Legend(cLayout& layout, const cAnalysis& analysis, const cCell_Scale& scale, double lx,
                   double py, double ph)
{
    Add_Text(layout, Worst_Text(analysis), lx, py + Tick_Size, Tick_Size, cAnchor::Start, false,
             Soft_Ink);
    // The top of the legend's next row.
    double ly = py + Tick_Size + 12;
    if (scale.Any_Value) {
        ly = Layout_Colour_Bar(layout, analysis, scale, lx, ly, ph);
    }
    if (scale.Any_Zero) {
        Add_Swatch(layout, cBox{lx, ly, 14, 12, White}, "0");
        ly += 20;
    }
    if (scale.Any_Null) {
        Add_Swatch(layout, cBox{lx, ly, 14, 12, Null_Colour, true}, Text_No_Pairs);
    }
}

} // namespace

void Layout_Heat_Map(cLayout& layout, const cAnalysis& analysis, double x, double y, double w,
                     double h)
{
    const cHeat_Map& map = *analysis.Heat_Map;
    const platform::cText& title = analysis.Mode == cMode::Lines ? Text_Heat_Map_Title_Lines
                                   : Measures_Error(analysis)    ? Text_Heat_Map_Title_Errors
                                                              : Text_Heat_Map_Title_Intersections;
    Add_Title(layout, Titled(title.Shown() + " (X1, Y1)", analysis), x, y, w);
    const size_t nx = map.X1.size();
    const size_t ny = map.Y1.size();
    if (nx == 0 || ny == 0) {
        Add_Text(layout, Text_No_Data, x + w / 2, y + h / 2, Label_Size, cAnchor::Middle, false,
                 Soft_Ink);
        return;
    }
    const cCell_Scale scale = Scale_Of(map);
    const double legend = Legend_Width(scale, analysis);
    cMap_Area area{};
    area.Px = std::round(x + Outer_Margin + Label_Size + 10 + Widest_Label(map.Y1) + 8);
    area.Py = std::round(y + Top_Margin);
    const double avail_w = x + w - Outer_Margin - legend - 20 - area.Px;
    const double avail_h = y + h - Bottom_Margin - area.Py;
    if (avail_w < 10 || avail_h < 10) {
        return;
    }
    // Square cells.
    area.Cell = std::min(avail_w / static_cast<double>(nx), avail_h / static_cast<double>(ny));
    area.Pw = area.Cell * static_cast<double>(nx);
    area.Ph = area.Cell * static_cast<double>(ny);
    area.Bottom = std::round(area.Py + area.Ph);

    Layout_Cells(layout, map, scale, area);
    Layout_Coordinates(layout, map, area, x, y, h);
    Layout_Legend(layout, analysis, scale, std::round(area.Px + area.Pw + 20), area.Py, area.Ph);
}

std::string Cell_Text(const cAnalysis& analysis, const cHit& hit)
{
    const cHeat_Map& map = *analysis.Heat_Map;
    const long double* value = Cell_Of(map, hit.Column, hit.Row);
    return "X1 = " + std::to_string(map.X1[hit.Column]) +
           ", Y1 = " + std::to_string(map.Y1[hit.Row]) + ": " +
           (value ? std::string(Worst_Text(analysis)) + " " + platform::Float_To_Str(*value)
                  : std::string(Text_No_Pairs));
}

} // namespace plot
