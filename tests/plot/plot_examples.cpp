// Writes the example pictures of synthetic analyses into a folder, to look at them: the figures
// as PNG and SVG, edge cases, and each picture alone at a small window size.
#include "plot/plot.h"
#include "plot/synthetic_analysis.h"

#include <cairo.h>
#include <iostream>
#include <string>

namespace {

void Write_Image(const plot::cImage& image, const std::string& path)
{
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        const_cast<unsigned char*>(image.Pixels.data()), CAIRO_FORMAT_ARGB32, image.Width,
        image.Height, image.Stride);
    const cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        throw plot::cPlot_Error("cannot write " + path);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const std::string folder = argc > 1 ? argv[1] : ".";
    plot::cAnalysis empty;
    empty.Mode = plot::cMode::Intersections;
    empty.Question.Precision = core::cPrecision::Double_53;
    empty.Question.Grid = {12, 1000};
    empty.Partial = true;
    empty.Tail = plot::cTail{};
    empty.Heat_Map = plot_fixture::Heat_Map(12, 1000, 1, [](uint32_t, uint32_t) { return true; });
    // Deviations beyond the tolerance, as at 53 bits: the tolerance inside the tail and the scale.
    plot::cAnalysis over = plot_fixture::Intersections();
    over.Question.Precision = core::cPrecision::Double_53;
    over.Question.Grid = {100, 1000000};
    over.Tail = plot::cTail{1, -3, {{1, 2}, {0, 40}, {-1, 9'000}, {-2, 0}, {-3, 7'000'000}}};
    over.Heat_Map = plot_fixture::Heat_Map(
        100, 1000000, 0x1p-7L, [](uint32_t i, uint32_t j) { return i == 99 || j == 99; });
    over.Sample.reset();
    try {
        for (const auto& [name, analysis] :
             {std::pair{"lines", plot_fixture::Lines()},
              std::pair{"intersections", plot_fixture::Intersections()}, std::pair{"empty", empty},
              std::pair{"over", over}}) {
            plot::Write_Figure(analysis, folder + "/" + name + ".png");
            plot::Write_Figure(analysis, folder + "/" + name + ".svg");
        }
        const plot::cAnalysis intersections = plot_fixture::Intersections();
        for (const plot::cPicture_Kind kind : plot::Pictures_Of(intersections)) {
            Write_Image(plot::Render_Picture(intersections, kind, 480, 320),
                        folder + "/small_" + std::to_string(static_cast<int>(kind)) + ".png");
        }
    } catch (const plot::cPlot_Error& error) {
        std::cerr << "plot_examples: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
