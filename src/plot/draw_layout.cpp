/*
 * Paints finished layouts with cairo and measures the text that goes into them. Draw_Layout
 * replays the shapes in stored order and then the texts, so a text is never covered by a shape of
 * its own layout. Text_Width measures on a tiny private surface of the calling thread, and the
 * text overload of Draw asks it again to place an anchored string. The context's settings carry
 * over from one shape to the next, which is why several overloads undo what they set.
 */
#include "plot/layout.h"

#include <cmath>

// The replay of a layout onto a cairo context, and the text metrics the layouts are made with:
// both select the font the same way, so a text takes on the surface the width it was laid out
// with.

namespace plot {
namespace {

void Set_Font_Options(cairo_t* cr)
{
    // With metrics hinting on, cairo rounds advances to whole device units, and a text's width
    // would change with the scale of the surface. The context copies the options, so they can be
    // destroyed at once.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
}

// A scratch context per thread for text metrics, with the same font options as every drawing.
struct cMetrics {
    // Must stay declared before Context, whose initialiser uses it: members are initialised in
    // order of declaration.
    cairo_surface_t* Surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* Context = cairo_create(Surface);
    cMetrics() { Set_Font_Options(Context); }
    ~cMetrics()
    {
        cairo_destroy(Context);
        cairo_surface_destroy(Surface);
    }
    // A copy would destroy the same two cairo handles a second time.
    cMetrics(const cMetrics&) = delete;
    cMetrics& operator=(const cMetrics&) = delete;
};

void Select_Font(cairo_t* cr, double size, bool bold)
{
    cairo_select_font_face(cr, Font_Family, CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
}

void Set_Source(cairo_t* cr, const cColour& colour)
{
    cairo_set_source_rgba(cr, colour.R, colour.G, colour.B, colour.A);
}

void Draw(cairo_t* cr, const cBox& box)
{
    cairo_rectangle(cr, box.X, box.Y, box.W, box.H);
    Set_Source(cr, box.Fill);
    cairo_fill(cr);
    if (box.Hatched) {
        cairo_save(cr);
        cairo_rectangle(cr, box.X, box.Y, box.W, box.H);
        cairo_clip(cr);
        cairo_set_source_rgb(cr, 0.68, 0.68, 0.68);
        cairo_set_line_width(cr, 0.7);
        // Each line climbs 45 degrees, so the start lies a box height left of the edge to hatch
        // the upper left corner too. A box 14 wide and 12 high gets d = -12, -8, ... 12, seven
        // lines, with the clip cutting off what sticks out.
        for (double d = -box.H; d < box.W; d += 4) {
            cairo_move_to(cr, box.X + d, box.Y + box.H);
            cairo_line_to(cr, box.X + d + box.H, box.Y);
        }
        cairo_stroke(cr);
        cairo_restore(cr);
    }
}

void Draw(cairo_t* cr, const cSegment& segment)
{
    cairo_move_to(cr, segment.X1, segment.Y1);
    cairo_line_to(cr, segment.X2, segment.Y2);
    Set_Source(cr, segment.Stroke);
    cairo_set_line_width(cr, segment.Width);
    const double dashes[] = {5, 3};
    // A dash count of 0 means a solid line. The reset after the stroke keeps later frames and
    // hatching from coming out dashed.
    cairo_set_dash(cr, dashes, segment.Dashed ? 2 : 0, 0);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
}

void Draw(cairo_t* cr, const cGradient_Box& gradient)
{
    // The axis runs from the bottom edge to the top, so the first stop colours the bottom. With 21
    // stops, stop 5 sits at 5 / 20 = 0.25; a single stop goes to 0, avoiding a division by zero.
    cairo_pattern_t* pattern =
        cairo_pattern_create_linear(gradient.X, gradient.Y + gradient.H, gradient.X, gradient.Y);
    const size_t n = gradient.Stops.size();
    for (size_t i = 0; i < n; ++i) {
        const cColour& c = gradient.Stops[i];
        cairo_pattern_add_color_stop_rgba(
            pattern, n > 1 ? static_cast<double>(i) / static_cast<double>(n - 1) : 0, c.R, c.G, c.B,
            c.A);
    }
    cairo_rectangle(cr, gradient.X, gradient.Y, gradient.W, gradient.H);
    cairo_set_source(cr, pattern);
    cairo_fill(cr);
    cairo_pattern_destroy(pattern);
}

void Draw(cairo_t* cr, const cFrame& frame)
{
    cairo_rectangle(cr, frame.X, frame.Y, frame.W, frame.H);
    Set_Source(cr, frame.Stroke);
    cairo_set_line_width(cr, frame.Width);
    cairo_stroke(cr);
}

void Draw(cairo_t* cr, const cText& text)
{
    Select_Font(cr, text.Size, text.Bold);
    Set_Source(cr, text.Colour);
    const double advance = Text_Width(text.Text, text.Size, text.Bold);
    const double shift = text.Anchor == cAnchor::Start    ? 0
                         : text.Anchor == cAnchor::Middle ? advance / 2
                                                          : advance;
    cairo_save(cr);
    // Moving the origin to the anchor before turning lets the shift run along the baseline in both
    // directions. A centred text 40 wide starts at -20, and a vertical one reads upwards.
    cairo_translate(cr, text.X, text.Y);
    if (text.Vertical) {
        cairo_rotate(cr, -M_PI / 2);
    }
    cairo_move_to(cr, -shift, 0);
    cairo_show_text(cr, text.Text.c_str());
    // Showing text leaves a current point behind, and cairo_restore does not bring back the path,
    // so it is cleared here.
    cairo_new_path(cr);
    cairo_restore(cr);
}

} // namespace

double Text_Width(const std::string& text, double size, bool bold)
{
    thread_local cMetrics metrics;
    Select_Font(metrics.Context, size, bold);
    cairo_text_extents_t extents;
    cairo_text_extents(metrics.Context, text.c_str(), &extents);
    return extents.x_advance;
}

void Draw_Layout(cairo_t* cr, const cLayout& layout)
{
    cairo_save(cr);
    Set_Font_Options(cr);
    for (const cShape& shape : layout.Shapes) {
        std::visit([cr](const auto& drawn) { Draw(cr, drawn); }, shape);
    }
    for (const cText& text : layout.Texts) {
        Draw(cr, text);
    }
    cairo_restore(cr);
}

} // namespace plot
