#pragma once

#include "plot/plot_data.h"

#include <cairo.h>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The pictures of an analysis, laid out once (layout.h) and drawn from that one layout to a
// cairo context, a PNG or SVG file, or an ARGB32 image in memory. Hover and the SVG's hover
// titles read the same layout's regions.

namespace plot {

enum class cPicture_Kind : uint8_t { Histogram, Tail, Heat_Map, Sample };

// The pictures of the analysis's mode in figure order: lines: histogram, heat map;
// intersections: tail, heat map, and the sample when one was drawn.
std::vector<cPicture_Kind> Pictures_Of(const cAnalysis& analysis);

// The size every picture is designed for; all its text fits at this size and above.
inline constexpr double Default_Picture_Width = 640;
inline constexpr double Default_Picture_Height = 440;

// Draws one picture into the rectangle (x, y, width, height) of `cr`, in cr's user units.
void Draw_Picture(cairo_t* cr, const cAnalysis& analysis, cPicture_Kind kind, double x, double y,
                  double width, double height);

// What lies under a point of a picture drawn at (0, 0, width, height).
struct cHit {
    enum class cWhat : uint8_t { Bin, Cell, Share };
    cWhat What = cWhat::Bin;
    // Bin: the binade k, none for the bin of exact zeros; Series: 0, or the formula (0 or 1) in
    // the sample. Share: Series is the axis (0: X, 1: Y), Part 0 formula 1, 1 tie, 2 formula 2.
    std::optional<int> Binade;
    int Series = 0;
    int Part = 0;
    // Cell: the indexes into X1 and Y1.
    size_t Column = 0;
    size_t Row = 0;
    // The bin's or cell's range and value as the hover shows it.
    std::string Text;
};
std::optional<cHit> Hit_Test(const cAnalysis& analysis, cPicture_Kind kind, double width,
                             double height, double x, double y);

// A premultiplied ARGB32 image in native byte order (cairo's CAIRO_FORMAT_ARGB32, which is
// QImage::Format_ARGB32_Premultiplied), rows Stride bytes apart.
struct cImage {
    int Width = 0;
    int Height = 0;
    int Stride = 0;
    std::vector<uint8_t> Pixels;
};
cImage Render_Picture(const cAnalysis& analysis, cPicture_Kind kind, int width, int height);

// The whole figure: a heading with the question, then every picture of the mode.
struct cFigure_Size {
    double Width;
    double Height;
};
cFigure_Size Figure_Size(const cAnalysis& analysis);

enum class cPlot_Format : uint8_t { Png, Svg };
// The format named by a file's extension (".png" or ".svg", any case); none for any other.
std::optional<cPlot_Format> Plot_Format_Of(std::string_view path);

struct cPlot_Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// The figure as PNG or SVG bytes.
std::string Figure_Bytes(const cAnalysis& analysis, cPlot_Format format);
// Writes the figure to `path` in the format of its extension. Throws cPlot_Error for an unknown
// extension or a failed write; a failed write leaves no partial file behind.
void Write_Figure(const cAnalysis& analysis, const std::string& path);

// `text` with &, <, > and " as XML entities, for element text and attribute values.
std::string Xml_Escaped(std::string_view text);

} // namespace plot
