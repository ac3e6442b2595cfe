#pragma once

#include "plot/plot.h"

#include <string>
#include <variant>
#include <vector>

// The one layout of each picture: a display list of shapes and texts plus the regions under
// which hover finds a bin or a cell. Drawing replays it; hit-testing and the SVG's hover layer
// read its regions.

namespace plot {

struct cColour {
    double R = 0, G = 0, B = 0, A = 1;
};

struct cBox {
    double X, Y, W, H;
    cColour Fill;
    // Grey diagonal hatching over the fill: the mark of an empty heat-map cell.
    bool Hatched = false;
};

struct cSegment {
    double X1, Y1, X2, Y2;
    cColour Stroke;
    double Width = 1;
    bool Dashed = false;
};

// A box filled with a linear gradient of equally spaced stops, from (X, Y + H) up to (X, Y).
struct cGradient_Box {
    double X, Y, W, H;
    std::vector<cColour> Stops;
};

// An outline of a rectangle.
struct cFrame {
    double X, Y, W, H;
    cColour Stroke;
    double Width = 1;
};

using cShape = std::variant<cBox, cSegment, cGradient_Box, cFrame>;

enum class cAnchor : uint8_t { Start, Middle, End };

// One line of text; (X, Y) is the anchor point on the baseline. Vertical text reads upwards.
struct cText {
    std::string Text;
    double X, Y;
    double Size;
    cAnchor Anchor = cAnchor::Start;
    bool Bold = false;
    bool Vertical = false;
    cColour Colour;
};

// A bin's or cell's area. Its hit's text is left empty: Hit_Text makes it from the data when
// asked, since a heat map has up to 10,000 cells and hover asks for one.
struct cRegion {
    double X, Y, W, H;
    cHit Hit;
};

std::string Hit_Text(const cAnalysis& analysis, cPicture_Kind kind, const cHit& hit);

struct cLayout {
    std::vector<cShape> Shapes;
    // Drawn after every shape.
    std::vector<cText> Texts;
    std::vector<cRegion> Regions;
};

inline constexpr const char* Font_Family = "DejaVu Sans";

// The width of a text in the pictures' font; the same on every surface (metrics unhinted).
double Text_Width(const std::string& text, double size, bool bold = false);

cLayout Layout_Picture(const cAnalysis& analysis, cPicture_Kind kind, double x, double y,
                       double width, double height);

// Replays a layout onto a context.
void Draw_Layout(cairo_t* cr, const cLayout& layout);

// Figure geometry: the heading band and the rectangles of the pictures, in figure order.
struct cFigure_Layout {
    double Width, Height;
    cLayout Heading;
    struct cPlace {
        cPicture_Kind Kind;
        double X, Y, W, H;
    };
    std::vector<cPlace> Places;
};
cFigure_Layout Layout_Figure(const cAnalysis& analysis);

} // namespace plot
