/*
 * Turns an analysis into layouts and replays them through cairo onto a caller's context, an image
 * in memory, or PNG or SVG bytes. For a whole figure, Layout_Figure gives the places,
 * Figure_Layouts makes one layout for the heading and one for each picture, and the drawing and
 * the SVG overlay both use that same list. Hit_Test lays a picture out again and searches its
 * regions, so it agrees with the drawing only when given the same size. Cairo failures become
 * cPlot_Error, thrown after the cairo objects have been released.
 */
#include "plot/plot.h"

#include "plot/layout.h"

#include <cairo-svg.h>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace plot {
namespace {

// Cairo's write callback for both formats. Output may arrive in several pieces, so each is
// appended; closure must point to a std::string that outlives the writing.
cairo_status_t Append_To_String(void* closure, const unsigned char* data, unsigned int length)
{
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// Callers destroy their surface and context before calling this, since the throw would skip any
// cleanup after it.
void Check(cairo_status_t status, const char* what)
{
    if (status != CAIRO_STATUS_SUCCESS) {
        throw cPlot_Error(std::string(what) + ": " + cairo_status_to_string(status));
    }
}

// Coordinates with two decimals and '.' whatever the locale.
std::string Number(double value)
{
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    return std::string(buffer, result.ptr);
}

// These names become the class attributes of the SVG's hover groups, so changing one changes the
// document's markup. The return after the switch covers values outside the enum.
const char* Kind_Name(cPicture_Kind kind)
{
    switch (kind) {
    case cPicture_Kind::Histogram:
        return "histogram";
    case cPicture_Kind::Tail:
        return "tail";
    case cPicture_Kind::Heat_Map:
        return "heat-map";
    case cPicture_Kind::Sample:
        return "sample";
    }
    return "picture";
}

const char* Region_Class(cHit::cWhat what)
{
    switch (what) {
    case cHit::cWhat::Bin:
        return "bin";
    case cHit::cWhat::Cell:
        return "cell";
    case cHit::cWhat::Share:
        return "share";
    }
    return "region";
}

// cairo's SVG surface draws text as glyph outlines. Over them goes a layer of the same texts as
// invisible SVG text, so the labels can be searched, selected and read by programs, and a layer
// of invisible rectangles with titles, one per bin or cell, so a browser shows the same hover
// texts as the window.
std::string Svg_Overlay(const cAnalysis& analysis, const std::vector<cLayout>& layouts,
                        const std::vector<cPicture_Kind>& kinds)
{
    std::string svg = "<g id=\"texts\" fill-opacity=\"0\" font-family=\"DejaVu Sans\">\n";
    for (const cLayout& layout : layouts) {
        for (const cText& text : layout.Texts) {
            svg += "<text x=\"" + Number(text.X) + "\" y=\"" + Number(text.Y) + "\" font-size=\"" +
                   Number(text.Size) + "\"";
            if (text.Bold) {
                svg += " font-weight=\"bold\"";
            }
            if (text.Anchor != cAnchor::Start) {
                svg += text.Anchor == cAnchor::Middle ? " text-anchor=\"middle\""
                                                      : " text-anchor=\"end\"";
            }
            if (text.Vertical) {
                // Turning by -90 degrees about the text's own anchor makes it read upwards while
                // the anchor stays in place.
                svg += " transform=\"rotate(-90 ";
                svg += Number(text.X) + " " + Number(text.Y) + ")\"";
            }
            svg += '>';
            svg += Xml_Escaped(text.Text);
            svg += "</text>\n";
        }
    }
    svg += "</g>\n<g id=\"hover\" fill-opacity=\"0\">\n";
    // layouts[0] is the heading; the pictures follow in the order of kinds.
    for (size_t p = 0; p < kinds.size(); ++p) {
        svg += std::string("<g class=\"") + Kind_Name(kinds[p]) + "\">\n";
        // layouts must hold one entry more than kinds. Figure_Layouts and Kinds_Of ensure this by
        // walking the same Places in the same order.
        for (const cRegion& region : layouts[p + 1].Regions) {
            svg += "<rect class=\"";
            svg += Region_Class(region.Hit.What);
            svg += "\" x=\"" + Number(region.X) + "\" y=\"" + Number(region.Y) + "\" width=\"" +
                   Number(region.W) + "\" height=\"" + Number(region.H) + "\"><title>";
            // The text is made here because a region's hit carries none, and escaped because it
            // becomes element content.
            svg += Xml_Escaped(Hit_Text(analysis, kinds[p], region.Hit));
            svg += "</title></rect>\n";
        }
        svg += "</g>\n";
    }
    svg += "</g>\n";
    return svg;
}

// The heading's and every picture's layout, in figure order.
std::vector<cLayout> Figure_Layouts(const cAnalysis& analysis, const cFigure_Layout& figure)
{
    // The heading has to come first: Svg_Overlay finds picture p at index p + 1.
    std::vector<cLayout> layouts{figure.Heading};
    for (const cFigure_Layout::cPlace& place : figure.Places) {
        layouts.push_back(Layout_Picture(analysis, place.Kind, place.X, place.Y, place.W, place.H));
    }
    return layouts;
}

void Draw_Layouts(cairo_t* cr, const std::vector<cLayout>& layouts)
{
    for (const cLayout& layout : layouts) {
        Draw_Layout(cr, layout);
    }
}

std::vector<cPicture_Kind> Kinds_Of(const cFigure_Layout& figure)
{
    std::vector<cPicture_Kind> kinds;
    for (const cFigure_Layout::cPlace& place : figure.Places) {
        kinds.push_back(place.Kind);
    }
    return kinds;
}

} // namespace

// Works character by character, so the & of an entity it has just written is not escaped again:
// "a<b" becomes "a&lt;b". Apostrophes pass through unchanged, so an attribute value must stand in
// double quotes.
std::string Xml_Escaped(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

std::vector<cPicture_Kind> Pictures_Of(const cAnalysis& analysis)
{
    if (analysis.Mode == cMode::Lines) {
        return {cPicture_Kind::Histogram, cPicture_Kind::Heat_Map};
    }
    std::vector<cPicture_Kind> kinds{cPicture_Kind::Tail, cPicture_Kind::Heat_Map};
    // A sample that is present but has size 0 gets no picture.
    if (analysis.Sample && analysis.Sample->Size > 0) {
        kinds.push_back(cPicture_Kind::Sample);
    }
    return kinds;
}

void Draw_Picture(cairo_t* cr, const cAnalysis& analysis, cPicture_Kind kind, double x, double y,
                  double width, double height)
{
    Draw_Layout(cr, Layout_Picture(analysis, kind, x, y, width, height));
}

std::optional<cHit> Hit_Test(const cAnalysis& analysis, cPicture_Kind kind, double width,
                             double height, double x, double y)
{
    // Laid out at the origin, so x and y must be relative to the picture's own corner, and width
    // and height must be those it was drawn with.
    const cLayout layout = Layout_Picture(analysis, kind, 0, 0, width, height);
    for (const cRegion& region : layout.Regions) {
        // The right and bottom edges are excluded, so a point on the border of two adjoining
        // regions belongs to the second alone, and a region of zero width is never hit. Where
        // regions overlap, the first in the list wins.
        if (x >= region.X && x < region.X + region.W && y >= region.Y && y < region.Y + region.H) {
            cHit hit = region.Hit;
            hit.Text = Hit_Text(analysis, kind, hit);
            return hit;
        }
    }
    return std::nullopt;
}

cImage Render_Picture(const cAnalysis& analysis, cPicture_Kind kind, int width, int height)
{
    cImage image;
    // A picture without area gives an empty image, not an error.
    if (width <= 0 || height <= 0) {
        return image;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    Draw_Picture(cr, analysis, kind, 0, 0, width, height);
    const cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    // Cairo requires a flush before the pixel memory is read directly, so that pending drawing has
    // reached it.
    cairo_surface_flush(surface);
    if (status == CAIRO_STATUS_SUCCESS && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        image.Width = width;
        image.Height = height;
        image.Stride = cairo_image_surface_get_stride(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        // Rows are copied with their stride, which may exceed four bytes per pixel, so readers
        // must step by Stride and not by Width.
        image.Pixels.assign(data, data + static_cast<size_t>(image.Stride) * height);
    }
    // The surface's status has to be read before the surface is destroyed, and the checks wait
    // until after, so a throw leaks nothing.
    const cairo_status_t surface_status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    Check(status, "drawing a picture");
    Check(surface_status, "drawing a picture");
    return image;
}

cFigure_Size Figure_Size(const cAnalysis& analysis)
{
    const cFigure_Layout figure = Layout_Figure(analysis);
    return {figure.Width, figure.Height};
}

std::optional<cPlot_Format> Plot_Format_Of(std::string_view path)
{
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    // A dot before the last slash belongs to a directory: "out.d/figure" has no extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
        return std::nullopt;
    }
    std::string extension(path.substr(dot + 1));
    for (char& c : extension) {
        // Only A to Z are lowered, independent of the locale, so "figure.PNG" is a PNG.
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    if (extension == "png") {
        return cPlot_Format::Png;
    }
    if (extension == "svg") {
        return cPlot_Format::Svg;
    }
    return std::nullopt;
}

std::string Figure_Bytes(const cAnalysis& analysis, cPlot_Format format)
{
    const cFigure_Layout figure = Layout_Figure(analysis);
    const std::vector<cLayout> layouts = Figure_Layouts(analysis, figure);
    // An image needs whole pixels, so a width of 800.5 becomes 801 and nothing is cut off at the
    // edge. The SVG below keeps the fractional size.
    const int width = static_cast<int>(std::ceil(figure.Width));
    const int height = static_cast<int>(std::ceil(figure.Height));
    std::string bytes;
    if (format == cPlot_Format::Png) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        cairo_t* cr = cairo_create(surface);
        Draw_Layouts(cr, layouts);
        const cairo_status_t status = cairo_status(cr);
        cairo_destroy(cr);
        // The PNG is encoded only if drawing succeeded; otherwise the drawing's status is carried
        // on, so one check reports either failure.
        const cairo_status_t written =
            status == CAIRO_STATUS_SUCCESS
                ? cairo_surface_write_to_png_stream(surface, Append_To_String, &bytes)
                : status;
        cairo_surface_destroy(surface);
        Check(written, "drawing the PNG");
        return bytes;
    }
    cairo_surface_t* surface =
        cairo_svg_surface_create_for_stream(Append_To_String, &bytes, figure.Width, figure.Height);
    cairo_svg_surface_set_document_unit(surface, CAIRO_SVG_UNIT_PX);
    cairo_t* cr = cairo_create(surface);
    Draw_Layouts(cr, layouts);
    const cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    // Finishing makes cairo write the rest of the document into bytes. It must come before the
    // status is read, so that write errors show, and before the closing tag is searched for.
    cairo_surface_finish(surface);
    const cairo_status_t surface_status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    Check(status, "drawing the SVG");
    Check(surface_status, "drawing the SVG");
    // The overlay goes in just before the root's closing tag, the last one in the document. Later
    // elements lie on top in SVG, so the hover rectangles are above the drawing and receive the
    // pointer.
    const size_t end = bytes.rfind("</svg>");
    if (end == std::string::npos) {
        throw cPlot_Error("drawing the SVG: no closing tag");
    }
    bytes.insert(end, Svg_Overlay(analysis, layouts, Kinds_Of(figure)));
    return bytes;
}

void Write_Figure(const cAnalysis& analysis, const std::string& path)
{
    const std::optional<cPlot_Format> format = Plot_Format_Of(path);
    if (!format) {
        throw cPlot_Error("unknown plot file extension (use .png or .svg): " + path);
    }
    // The bytes are complete before the file is opened, so a drawing error leaves an existing file
    // at path untouched.
    const std::string bytes = Figure_Bytes(analysis, *format);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        throw cPlot_Error("cannot write " + path + ": " + std::strerror(errno));
    }
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a full disk may show only here; the stream is tested after
    // it.
    out.close();
    if (!out) {
        // Saved first, because std::remove can overwrite errno.
        const int error = errno;
        std::remove(path.c_str());
        throw cPlot_Error("cannot write " + path + ": " + std::strerror(error));
    }
}

} // namespace plot
