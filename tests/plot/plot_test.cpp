/*
 * Checks the pictures from the outside, on synthetic analyses whose counts are known: the SVG and
 * PNG files, the images rendered in memory, the texts and regions of the layout, and the answers
 * to a pointer position. A small expat reader turns an SVG back into texts, titles and region
 * counts, and pixel helpers compare an image with its white background. Several drawing tests take
 * a region's place from Layout_Picture and then look at that place in the image from
 * Render_Picture, so both must be asked for the same size. The last test switches the language and
 * must switch it back.
 */
#include "core/question_texts.h"
#include "plot/layout.h"
#include "plot/plot.h"
#include "plot/plot_texts.h"
#include "plot/synthetic_analysis.h"

#include <cairo.h>
#include <cmath>
#include <cstring>
#include <expat.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <unistd.h>

using namespace plot;

namespace {

// ---- A minimal reader of the SVG: well-formedness, the texts, the hover regions by picture ----

struct cSvg {
    bool Well_Formed = false;
    std::string Error;
    // Filled when a text element closes, so the order is that of the document.
    std::vector<std::string> Texts;
    // Regions per picture group: class of picture -> class of region -> count.
    std::map<std::string, std::map<std::string, int>> Regions;
    // The contents of the title elements, which a viewer shows as hover tips.
    std::vector<std::string> Titles;

    // Reading state.
    std::vector<std::string> Groups;
    // Collects the characters of the open text or title. The parser may hand over one run of text
    // in several pieces, so it is cleared when the element opens and stored when it closes.
    std::string Characters;
    bool In_Text = false;
    bool In_Title = false;
};

// The parser passes attributes as alternating names and values ended by a null pointer, hence the
// step of two. A missing attribute gives an empty string.
std::string Attribute(const XML_Char** attributes, const char* name)
{
    for (int i = 0; attributes[i]; i += 2) {
        if (std::string(attributes[i]) == name) {
            return attributes[i + 1];
        }
    }
    return {};
}

// Parses the whole document in one call. Malformed input does not throw: Well_Formed stays false,
// Error says why, and what was gathered before the error is kept.
cSvg Read_Svg(const std::string& bytes)
{
    cSvg svg;
    XML_Parser parser = XML_ParserCreate("UTF-8");
    // The handlers are plain C function pointers and can capture nothing, so they reach the result
    // through this pointer. The result must stay in place until the parser is done.
    XML_SetUserData(parser, &svg);
    XML_SetElementHandler(
        parser,
        [](void* data, const XML_Char* name, const XML_Char** attributes) {
            cSvg& s = *static_cast<cSvg*>(data);
            const std::string element = name;
            if (element == "g") {
                // A group without a class is pushed too, as an empty name; otherwise the pop at
                // its end would remove another group.
                s.Groups.push_back(Attribute(attributes, "class"));
            } else if (element == "rect" && !s.Groups.empty()) {
                // A rectangle counts for the innermost group, provided that group lies inside
                // another. One directly in the outermost group is filed under the empty name, and
                // one outside all groups is ignored.
                const std::string picture = s.Groups.size() >= 2 ? s.Groups.back() : "";
                ++s.Regions[picture][Attribute(attributes, "class")];
            } else if (element == "text") {
                s.In_Text = true;
                s.Characters.clear();
            } else if (element == "title") {
                s.In_Title = true;
                s.Characters.clear();
            }
        },
        [](void* data, const XML_Char* name) {
            cSvg& s = *static_cast<cSvg*>(data);
            const std::string element = name;
            if (element == "g") {
                s.Groups.pop_back();
            } else if (element == "text") {
                s.Texts.push_back(s.Characters);
                s.In_Text = false;
            } else if (element == "title") {
                s.Titles.push_back(s.Characters);
                s.In_Title = false;
            }
        });
    XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* text, int length) {
        cSvg& s = *static_cast<cSvg*>(data);
        if (s.In_Text || s.In_Title) {
            // The characters come without a terminating zero, so the length has to be passed on.
            s.Characters.append(text, static_cast<size_t>(length));
        }
    });
    // The final 1 says that no more input follows, so a document that is cut short is reported as
    // an error instead of being left waiting for its rest.
    svg.Well_Formed =
        XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), 1) == XML_STATUS_OK;
    if (!svg.Well_Formed) {
        svg.Error = XML_ErrorString(XML_GetErrorCode(parser));
    }
    XML_ParserFree(parser);
    return svg;
}

// Compares whole texts: a label that is just a part of a longer text is not found.
bool Contains(const std::vector<std::string>& texts, const std::string& text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// ---- Pixels ------------------------------------------------------------------------------------

uint32_t Pixel(const cImage& image, int x, int y)
{
    // Copying the four bytes avoids an unaligned or wrongly typed read. Rows lie Stride bytes
    // apart, which may be more than 4 * Width. Nothing checks the coordinates: the caller keeps x
    // and y inside the image.
    uint32_t pixel;
    std::memcpy(&pixel,
                image.Pixels.data() + static_cast<size_t>(y) * image.Stride +
                    4 * static_cast<size_t>(x),
                4);
    return pixel;
}

// All four channels at full value. A pixel that is even slightly tinted, as at a smoothed edge,
// compares as ink.
constexpr uint32_t Opaque_White = 0xffffffff;

// Distinct colours and the share of pixels that are not white.
std::pair<size_t, double> Colour_Census(cairo_surface_t* surface)
{
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    std::set<uint32_t> colours;
    size_t inked = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint32_t pixel;
            std::memcpy(&pixel, data + static_cast<size_t>(y) * stride + 4 * static_cast<size_t>(x),
                        4);
            colours.insert(pixel);
            // The comparison adds 1 for a pixel that is not white and 0 for a white one.
            inked += pixel != Opaque_White;
        }
    }
    // The area is multiplied as double, so it cannot overflow an int. A surface without pixels
    // would divide zero by zero, so callers check the surface's status first.
    return {colours.size(), static_cast<double>(inked) / (static_cast<double>(width) * height)};
}

std::filesystem::path Temp_Path(const std::string& name)
{
    // The process id keeps test processes that run at the same time from overwriting each other's
    // files.
    return std::filesystem::temp_directory_path() /
           ("linedrift_plot_" + std::to_string(::getpid()) + "_" + name);
}

cAnalysis Empty_Analyses()
{
    // Empty tail, all-null heat map, empty sample.
    cAnalysis analysis;
    // The parts are set but hold no data, unlike parts that were never set, so their pictures have
    // to be drawn with a message.
    analysis.Mode = cMode::Intersections;
    analysis.Tail = cTail{};
    analysis.Heat_Map =
        plot_fixture::Heat_Map(8, 100, 1.0L, [](uint32_t, uint32_t) { return true; });
    analysis.Sample = cSample{};
    return analysis;
}

} // namespace

TEST(PlotFiles, SvgIsWellFormedWithItsLabelsAndOneRegionPerBinAndCell)
{
    const cAnalysis analysis = plot_fixture::Intersections();
    const std::filesystem::path path = Temp_Path("figure.svg");
    Write_Figure(analysis, path.string());
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // Removed before the checks, so a failed assertion leaves no file behind.
    std::filesystem::remove(path);

    const cSvg svg = Read_Svg(bytes);
    ASSERT_TRUE(svg.Well_Formed) << svg.Error;
    // cairo's subsets keep glyph 0 for a character the font lacks, drawn as an empty box: every
    // character of the pictures' texts (Cyrillic, superscripts, ≤) must have its own glyph.
    EXPECT_FALSE(std::regex_search(bytes, std::regex("href=\"#glyph[0-9]+-0\"")));
    // Guards the check above: if the glyph names had another form, that search would find nothing
    // and pass without having tested anything.
    EXPECT_TRUE(std::regex_search(bytes, std::regex("href=\"#glyph[0-9]+-1\"")));
    for (const std::string& label :
         {Text_Axis_Deviation.Shown(), Text_Axis_Pairs.Shown(), Text_Axis_Ulps.Shown(),
          std::string("X1"), std::string("Y1"), Text_Tail_Title.Shown(), Text_Formula_1.Shown(),
          Text_Formula_2.Shown()}) {
        EXPECT_TRUE(Contains(svg.Texts, label)) << label;
    }
    // Grid coordinates label the heat map's axes.
    EXPECT_TRUE(Contains(svg.Texts, "0"));
    // Looks for a long axis label on a cell boundary: a cell spans 2160000 grid steps, so the last
    // of the 60 columns starts at 59 * 2160000 = 127440000. The tests for length and digits come
    // first because std::stoull throws on text that is not a number.
    EXPECT_TRUE(std::any_of(svg.Texts.begin(), svg.Texts.end(), [](const std::string& text) {
        return text.size() > 6 && text.find_first_not_of("0123456789") == std::string::npos &&
               std::stoull(text) % 2160000 == 0;
    }));

    // The tail's binades -7 .. -4 and, up to the tolerance's binade -1, the empty ones above.
    EXPECT_EQ(svg.Regions.at("tail").at("bin"), 7);
    // Cells without pairs have their region too, so the count is the full 3600.
    EXPECT_EQ(svg.Regions.at("heat-map").at("cell"), 60 * 60);
    // The zero bin and binades -6 .. 2, for each formula; three shares for each axis.
    EXPECT_EQ(svg.Regions.at("sample").at("bin"), 2 * 10);
    EXPECT_EQ(svg.Regions.at("sample").at("share"), 6);
    // The separator between thousands is a thin space, U+2009, not an ordinary one.
    EXPECT_TRUE(Contains(svg.Titles, "2⁻⁶ ≤ d < 2⁻⁵: 1\u2009520"));
    EXPECT_TRUE(Contains(svg.Titles, "X1 = 127440000, Y1 = 0: " + std::string(Text_No_Pairs)));
}

TEST(PlotFiles, PngDecodesAtTheFigureSizeAndIsNotBlank)
{
    for (const cAnalysis& analysis : {plot_fixture::Lines(), plot_fixture::Intersections()}) {
        // The capital extension also shows that the format is found whatever its case.
        const std::filesystem::path path = Temp_Path("figure.PNG");
        Write_Figure(analysis, path.string());
        cairo_surface_t* image = cairo_image_surface_create_from_png(path.c_str());
        std::filesystem::remove(path);
        // A file that cannot be decoded gives an error surface without pixels, so the test stops
        // here instead of measuring it.
        ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
        const cFigure_Size size = Figure_Size(analysis);
        // The figure's size may be fractional; the image is rounded up so that the last part of a
        // pixel is not cut off.
        EXPECT_EQ(cairo_image_surface_get_width(image), static_cast<int>(std::ceil(size.Width)));
        EXPECT_EQ(cairo_image_surface_get_height(image), static_cast<int>(std::ceil(size.Height)));
        const auto [colours, inked] = Colour_Census(image);
        // Loose bounds that a blank page misses clearly: it would have one colour and no ink.
        EXPECT_GT(colours, 100u);
        EXPECT_GT(inked, 0.1);
        cairo_surface_destroy(image);
    }
}

TEST(PlotFiles, MemoryImageIsThePictureOfTheFile)
{
    // The window's image of a picture and the file's are one drawing: the tail at the figure's
    // picture size matches the figure's top-left picture pixel for pixel.
    const cAnalysis analysis = plot_fixture::Intersections();
    const cFigure_Layout figure = Layout_Figure(analysis);
    const cFigure_Layout::cPlace& place = figure.Places.front();
    ASSERT_EQ(place.Kind, cPicture_Kind::Tail);
    const cImage picture =
        Render_Picture(analysis, place.Kind, static_cast<int>(place.W), static_cast<int>(place.H));
    // The sizes were cut to whole pixels for the rendering, and the comparison below walks this
    // image's rows and columns.
    ASSERT_EQ(picture.Width, static_cast<int>(place.W));
    ASSERT_EQ(picture.Stride, cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, picture.Width));

    const std::string png = Figure_Bytes(analysis, cPlot_Format::Png);
    const std::filesystem::path path = Temp_Path("tail.png");
    // The temporary stream is closed at the end of this statement, so the bytes are on file before
    // cairo opens it.
    std::ofstream(path, std::ios::binary)
        .write(png.data(), static_cast<std::streamsize>(png.size()));
    cairo_surface_t* file = cairo_image_surface_create_from_png(path.c_str());
    std::filesystem::remove(path);
    ASSERT_EQ(cairo_surface_status(file), CAIRO_STATUS_SUCCESS);
    const int stride = cairo_image_surface_get_stride(file);
    const unsigned char* data = cairo_image_surface_get_data(file);
    int differing = 0;
    // Only place.Y is added to the file's coordinates, because the tail stands at the figure's
    // left edge. A picture with an offset in x would need place.X as well.
    for (int y = 0; y < picture.Height; ++y) {
        for (int x = 0; x < picture.Width; ++x) {
            uint32_t pixel;
            std::memcpy(&pixel,
                        data + static_cast<size_t>(y + static_cast<int>(place.Y)) * stride +
                            4 * static_cast<size_t>(x),
                        4);
            // Differing pixels are counted rather than checked singly, so a failure gives one
            // number instead of thousands of messages.
            differing += pixel != Pixel(picture, x, y);
        }
    }
    cairo_surface_destroy(file);
    EXPECT_EQ(differing, 0);
}

TEST(PlotFiles, FormatComesFromTheExtension)
{
    // The ending of the last path component decides: "dir.png/out" has its dot in the folder and
    // so has no format. A longer ending such as "svgz" must not pass for "svg".
    const std::vector<std::pair<std::string, std::optional<cPlot_Format>>> cases{
        {"out.png", cPlot_Format::Png}, {"dir/OUT.Svg", cPlot_Format::Svg},
        {"out.svgz", std::nullopt},     {"out", std::nullopt},
        {"dir.png/out", std::nullopt},  {"out.jpg", std::nullopt}};
    for (const auto& [path, format] : cases) {
        EXPECT_EQ(Plot_Format_Of(path), format) << path;
    }
}

TEST(PlotFiles, BadPathsAreRefusedAndLeaveNoFile)
{
    const cAnalysis analysis = plot_fixture::Lines();
    const std::filesystem::path wrong_extension = Temp_Path("figure.txt");
    EXPECT_THROW(Write_Figure(analysis, wrong_extension.string()), cPlot_Error);
    EXPECT_FALSE(std::filesystem::exists(wrong_extension));
    // The folder named here is never created, so the extension is accepted but the file cannot be
    // opened.
    const std::filesystem::path no_folder = Temp_Path("missing") / "figure.png";
    EXPECT_THROW(Write_Figure(analysis, no_folder.string()), cPlot_Error);
    EXPECT_FALSE(std::filesystem::exists(no_folder));
}

TEST(PlotHover, BinsOfTheTailFollowEachOtherAcrossThePicture)
{
    const cAnalysis analysis = plot_fixture::Intersections();
    const double w = Default_Picture_Width;
    const double h = Default_Picture_Height;
    EXPECT_FALSE(Hit_Test(analysis, cPicture_Kind::Tail, w, h, w / 2, 10)); // the title
    std::vector<int> binades;
    std::map<int, std::string> texts;
    // Walks across at half height, one unit at a time. Bins with no pairs are hit there as well,
    // so a bin's region does not depend on the height of its bar.
    for (double x = 0; x < w; x += 1) {
        const std::optional<cHit> hit = Hit_Test(analysis, cPicture_Kind::Tail, w, h, x, h / 2);
        if (hit) {
            ASSERT_EQ(hit->What, cHit::cWhat::Bin);
            ASSERT_TRUE(hit->Binade);
            // A binade is noted when it differs from the one before. Regions that were out of
            // order or split would therefore show up as a wrong or repeated entry in the list.
            if (binades.empty() || binades.back() != *hit->Binade) {
                binades.push_back(*hit->Binade);
            }
            texts[*hit->Binade] = hit->Text;
        }
    }
    EXPECT_EQ(binades, (std::vector<int>{-7, -6, -5, -4, -3, -2, -1}));
    EXPECT_EQ(texts[-7], "2⁻⁷ ≤ d < 2⁻⁶: 2\u2009300\u2009441");
    EXPECT_EQ(texts[-3], "2⁻³ ≤ d < 2⁻²: 0");
}

TEST(PlotHover, HeatMapCellsRunRightAndUpInGridCoordinates)
{
    const cAnalysis analysis = plot_fixture::Intersections();
    const double w = 500;
    const double h = 500;
    // Across the middle: X1 grows to the right; up the middle: Y1 grows upwards.
    struct cScan {
        bool Horizontal;
        std::vector<size_t> Indexes;
        // The first hit goes to First_Text, and later ones overwrite Last_Text, which ends as the
        // text of the last cell met.
        std::string First_Text, Last_Text;
    };
    for (cScan scan : {cScan{true, {}, {}, {}}, cScan{false, {}, {}, {}}}) {
        for (double t = 0; t < 500; t += 5) {
            // Picture coordinates grow downwards, so the vertical scan uses h - t to climb from
            // the bottom edge. Its rows should then come in growing order.
            const std::optional<cHit> hit =
                scan.Horizontal ? Hit_Test(analysis, cPicture_Kind::Heat_Map, w, h, t, h / 2)
                                : Hit_Test(analysis, cPicture_Kind::Heat_Map, w, h, w / 3, h - t);
            // The margins around the map, with its axes and legend, belong to no cell.
            if (!hit) {
                continue;
            }
            ASSERT_EQ(hit->What, cHit::cWhat::Cell);
            // Neighbouring samples can fall into the same cell, so the indexes may repeat. The
            // checks ask for sorted order and for both ends, 0 and 59, not for an exact list.
            scan.Indexes.push_back(scan.Horizontal ? hit->Column : hit->Row);
            (scan.First_Text.empty() ? scan.First_Text : scan.Last_Text) = hit->Text;
        }
        ASSERT_FALSE(scan.Indexes.empty());
        EXPECT_TRUE(std::is_sorted(scan.Indexes.begin(), scan.Indexes.end()));
        EXPECT_EQ(scan.Indexes.front(), 0u);
        EXPECT_EQ(scan.Indexes.back(), 59u);
        // The last row and column hold no pair.
        if (scan.Horizontal) {
            // rfind with position 0 tests whether the text starts with the prefix. The value of Y1
            // is left open, as it depends on the row that half the height falls into.
            EXPECT_EQ(scan.First_Text.rfind("X1 = 0, Y1 = ", 0), 0u) << scan.First_Text;
            EXPECT_EQ(scan.Last_Text.rfind("X1 = 127440000, Y1 = ", 0), 0u) << scan.Last_Text;
        } else {
            EXPECT_NE(scan.First_Text.find(", Y1 = 0: " + std::string(Text_Worst) + " 0.0"),
                      std::string::npos)
                << scan.First_Text;
            EXPECT_NE(scan.Last_Text.find(", Y1 = 127440000: " + std::string(Text_No_Pairs)),
                      std::string::npos)
                << scan.Last_Text;
        }
    }
}

TEST(PlotHover, SampleBarsNameTheirFormulaAndSharesTheirPart)
{
    const cAnalysis analysis = plot_fixture::Intersections();
    const double w = 2 * Default_Picture_Width;
    const double h = Default_Picture_Height;
    // A set, because many samples hit the same bar; what counts is which texts appear.
    std::set<std::string> bars;
    for (double x = 0; x < w; x += 2) {
        const std::optional<cHit> bar = Hit_Test(analysis, cPicture_Kind::Sample, w, h, x, h / 2);
        // Binade is optional: for the bin of exact zeros it is empty and compares unequal to 2.
        if (bar && bar->What == cHit::cWhat::Bin && bar->Binade == 2) {
            bars.insert(bar->Text);
        }
    }
    EXPECT_EQ(bars, (std::set<std::string>{std::string(Text_Formula_1) + ", 2² ≤ e < 2³: 0",
                                           std::string(Text_Formula_2) + ", 2² ≤ e < 2³: 500"}));

    // Down the panel's right edge to the bar of shares in X, then along it.
    std::optional<double> share_y;
    // Stops at the first share met on the way down. That one must belong to series 0, so the bar
    // for X stands above the one for Y.
    for (double y = 0; y < h && !share_y; y += 1) {
        const std::optional<cHit> hit = Hit_Test(analysis, cPicture_Kind::Sample, w, h, w - 20, y);
        if (hit && hit->What == cHit::cWhat::Share) {
            EXPECT_EQ(hit->Series, 0);
            share_y = y;
        }
    }
    ASSERT_TRUE(share_y);
    std::map<int, std::string> parts;
    // Follows the bar found above from the middle of the picture to the right edge, keeping one
    // text for each part.
    for (double x = w / 2; x < w; x += 2) {
        const std::optional<cHit> hit =
            Hit_Test(analysis, cPicture_Kind::Sample, w, h, x, *share_y);
        if (hit && hit->What == cHit::cWhat::Share) {
            parts[hit->Part] = hit->Text;
        }
    }
    ASSERT_EQ(parts.size(), 3u);
    // The percentages fit a total of 1000000: 412345 is 41.2345 %, shown as 41.2, and 387655 is
    // 38.7655 %, shown as 38.8.
    EXPECT_NE(parts[0].find("412\u2009345 (41.2 %)"), std::string::npos) << parts[0];
    EXPECT_NE(parts[1].find(Text_Tie), std::string::npos) << parts[1];
    EXPECT_NE(parts[2].find("387\u2009655 (38.8 %)"), std::string::npos) << parts[2];
}

TEST(PlotDrawing, BarsStandWhereCountsAreAndNowhereElse)
{
    // Above the baseline in the middle of each bin: ink where the count is positive, the white
    // background where it is zero.
    cAnalysis analysis = plot_fixture::Lines();
    // Binade -6 is left out on purpose and must still appear as an empty bin between its
    // neighbours. The count of 1 stands beside 1000000000 and must still leave visible ink.
    analysis.Histogram->Binades = {{-9, 1}, {-8, 0}, {-7, 1'000'000'000}, {-5, 7}};
    const int w = 640;
    const int h = 440;
    const cImage image = Render_Picture(analysis, cPicture_Kind::Histogram, w, h);
    // Laid out at the origin with the image's size, so a region's coordinates are pixel
    // coordinates of that image.
    const cLayout layout = Layout_Picture(analysis, cPicture_Kind::Histogram, 0, 0, w, h);
    std::map<std::optional<int>, bool> inked;
    for (const cRegion& region : layout.Regions) {
        const int x = static_cast<int>(region.X + region.W / 2);
        // Two pixels above the region's lower edge: low enough to meet the shortest bar, high
        // enough to miss the baseline.
        const int y = static_cast<int>(region.Y + region.H) - 2;
        inked[region.Hit.Binade] = Pixel(image, x, y) != Opaque_White;
    }
    // The empty key is the bin of exact zeros, filled by the fixture. The bins above -5 have no
    // counts and are there because the axis runs up to the tolerance's binade, -1.
    const std::map<std::optional<int>, bool> expected{
        {std::nullopt, true}, {-9, true},  {-8, false}, {-7, true},  {-6, false},
        {-5, true},           {-4, false}, {-3, false}, {-2, false}, {-1, false}};
    EXPECT_EQ(inked, expected);
}

TEST(PlotDrawing, EmptyDataDrawsWithItsMessage)
{
    const cAnalysis analysis = Empty_Analyses();
    cAnalysis zero_counts = plot_fixture::Lines();
    zero_counts.Histogram = cHistogram{};
    // A map without any cells is a different case from a map whose cells are all null: the first
    // says there is no data, the second that there are no pairs.
    zero_counts.Heat_Map = cHeat_Map{};
    zero_counts.Partial = true;
    const struct {
        const cAnalysis* Analysis;
        cPicture_Kind Kind;
        std::string Text;
    } cases[] = {
        {&analysis, cPicture_Kind::Tail, Text_Empty_Tail},
        {&analysis, cPicture_Kind::Heat_Map, Text_No_Pairs},
        {&analysis, cPicture_Kind::Sample, Text_Empty_Sample},
        {&zero_counts, cPicture_Kind::Histogram, std::string(Text_Histogram_Title) + Text_Partial},
        {&zero_counts, cPicture_Kind::Heat_Map, Text_No_Data}};
    for (const auto& c : cases) {
        const cImage image = Render_Picture(*c.Analysis, c.Kind, 640, 440);
        EXPECT_EQ(image.Width, 640);
        // A single pixel of ink is enough, and both loops end as soon as it is found.
        bool drawn = false;
        for (int y = 0; y < image.Height && !drawn; ++y) {
            for (int x = 0; x < image.Width && !drawn; ++x) {
                drawn = Pixel(image, x, y) != Opaque_White;
            }
        }
        EXPECT_TRUE(drawn);
        std::vector<std::string> texts;
        for (const cText& text : Layout_Picture(*c.Analysis, c.Kind, 0, 0, 640, 440).Texts) {
            texts.push_back(text.Text);
        }
        // Whole texts are compared, so the histogram's title and its mark for a partial analysis
        // must form one text.
        EXPECT_TRUE(Contains(texts, c.Text)) << c.Text;
    }
    // An empty tail has no bins to hover; every cell of an all-null map says it has no pairs.
    EXPECT_FALSE(Hit_Test(analysis, cPicture_Kind::Tail, 640, 440, 320, 220));
    const std::optional<cHit> cell =
        Hit_Test(analysis, cPicture_Kind::Heat_Map, 640, 440, 320, 220);
    ASSERT_TRUE(cell);
    EXPECT_NE(cell->Text.find(Text_No_Pairs), std::string::npos);
    // Every count zero: the bins are there (exact zeros and the tolerance's binade), with zero
    // counts.
    std::map<std::optional<int>, std::string> bins;
    // Collects the bins under a line across the picture; a bin missed by the layout would be
    // missing from the map below.
    for (double x = 0; x < 640; x += 1) {
        if (const std::optional<cHit> bin =
                Hit_Test(zero_counts, cPicture_Kind::Histogram, 640, 440, x, 220)) {
            bins[bin->Binade] = bin->Text;
        }
    }
    EXPECT_EQ(bins, (std::map<std::optional<int>, std::string>{{std::nullopt, "d = 0: 0"},
                                                               {-1, "2⁻¹ ≤ d < 2⁰: 0"}}));
    // Nothing at all to draw.
    EXPECT_EQ(Render_Picture(analysis, cPicture_Kind::Tail, 0, 100).Width, 0);
    // The whole figure must also come out when none of its parts holds data.
    EXPECT_NO_THROW(Figure_Bytes(analysis, cPlot_Format::Svg));
}

TEST(PlotDrawing, NoTextIsClippedOrOverlapsAtTheDefaultSize)
{
    struct cBox_Of_Text {
        double Left, Top, Right, Bottom;
    };
    // Gives the rectangle a text covers, from its anchor point, measured width and font size.
    auto box_of = [](const cText& text) {
        const double width = Text_Width(text.Text, text.Size, text.Bold);
        // The distance from the anchor to the beginning of the text. For a width of 40 it is 0,
        // -20 or -40, so a centred text runs from X - 20 to X + 20.
        const double start = text.Anchor == cAnchor::Start    ? 0
                             : text.Anchor == cAnchor::Middle ? -width / 2
                                                              : -width;
        // Ascent and descent of the font: about 0.95 and 0.25 of its size.
        if (text.Vertical) {
            // A vertical text reads upwards, so its beginning is at the bottom and its ascent
            // points left. Centred with a width of 40, it runs from Y + 20 up to Y - 20.
            return cBox_Of_Text{text.X - 0.95 * text.Size, text.Y - start - width,
                                text.X + 0.25 * text.Size, text.Y - start};
        }
        return cBox_Of_Text{text.X + start, text.Y - 0.95 * text.Size, text.X + start + width,
                            text.Y + 0.25 * text.Size};
    };
    cAnalysis partial = plot_fixture::Intersections();
    partial.Partial = true;
    // The longest titles: a partial analysis of an error measure.
    cAnalysis partial_error = partial;
    partial_error.Question.Measure = core::cMeasure::Error_1;
    for (const cAnalysis& analysis : {plot_fixture::Lines(), partial, partial_error}) {
        const cFigure_Layout figure = Layout_Figure(analysis);
        for (const cFigure_Layout::cPlace& place : figure.Places) {
            // Laid out at its place in the figure, so the texts can be compared with the borders
            // of the picture they belong to.
            const cLayout layout =
                Layout_Picture(analysis, place.Kind, place.X, place.Y, place.W, place.H);
            for (size_t i = 0; i < layout.Texts.size(); ++i) {
                const cBox_Of_Text a = box_of(layout.Texts[i]);
                EXPECT_TRUE(a.Left >= place.X && a.Right <= place.X + place.W && a.Top >= place.Y &&
                            a.Bottom <= place.Y + place.H)
                    << layout.Texts[i].Text;
                // Taking j below i compares each pair once and no text with itself.
                for (size_t j = 0; j < i; ++j) {
                    const cBox_Of_Text b = box_of(layout.Texts[j]);
                    // Two boxes overlap when they do so in both directions. The comparisons are
                    // strict, so boxes that merely touch are accepted.
                    EXPECT_FALSE(a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom &&
                                 b.Top < a.Bottom)
                        << layout.Texts[i].Text << " / " << layout.Texts[j].Text;
                }
            }
        }
    }
}

TEST(PlotDrawing, PicturesOfAnErrorMeasureNameIt)
{
    for (core::cMeasure measure :
         {core::cMeasure::Deviation, core::cMeasure::Error_1, core::cMeasure::Error_2}) {
        cAnalysis analysis = plot_fixture::Intersections();
        analysis.Question.Measure = measure;
        // The expected answer for the checks below, which work both ways: an error measure must be
        // named, and the plain deviation must not be.
        const bool error = measure != core::cMeasure::Deviation;
        const std::string name = core::Measure_Text(measure).Shown();
        for (cPicture_Kind kind : {cPicture_Kind::Tail, cPicture_Kind::Heat_Map}) {
            const cLayout layout = Layout_Picture(analysis, kind, 0, 0, 640, 440);
            bool named = false;
            bool error_axis = false;
            bool deviation_axis = false;
            for (const cText& text : layout.Texts) {
                named = named || text.Text.find(name) != std::string::npos;
                error_axis = error_axis || text.Text == Text_Axis_Error.Shown();
                deviation_axis = deviation_axis || text.Text == Text_Axis_Deviation.Shown();
            }
            EXPECT_EQ(named, error) << name;
            if (kind == cPicture_Kind::Tail) {
                EXPECT_EQ(error_axis, error) << name;
                EXPECT_EQ(deviation_axis, !error) << name;
            } else {
                // The legend and every cell's hover say what a cell's worst is.
                const std::string worst = (error ? Text_Worst_Error : Text_Worst).Shown();
                // The legend is compared as a whole text, since the same words inside a longer
                // title would prove nothing about the legend.
                const bool legend =
                    std::any_of(layout.Texts.begin(), layout.Texts.end(),
                                [&](const cText& text) { return text.Text == worst; });
                EXPECT_TRUE(legend) << name;
                // Without regions the loop below would pass with nothing checked.
                ASSERT_FALSE(layout.Regions.empty());
                for (const cRegion& region : layout.Regions) {
                    const std::string hover = Hit_Text(analysis, kind, region.Hit);
                    // A cell without pairs has no worst value to name, so its text is left out.
                    if (hover.find(Text_No_Pairs.Shown()) == std::string::npos) {
                        EXPECT_NE(hover.find(": " + worst + " "), std::string::npos) << hover;
                    }
                }
            }
        }
    }
}

TEST(PlotDrawing, HeatMapColoursGrowWithTheWorstAndAnInfiniteOneIsTheTop)
{
    cAnalysis analysis = plot_fixture::Lines();
    // The inner lists are rows from the bottom up, and their entries are columns: row 0 holds 1/16
    // and 1, row 1 an infinite value and a cell without pairs.
    analysis.Heat_Map = cHeat_Map{{0, 10}, {0, 10}, {{0x1p-4L, 1.0L}, {INFINITY, std::nullopt}}};
    const cImage image = Render_Picture(analysis, cPicture_Kind::Heat_Map, 640, 440);
    std::map<std::pair<unsigned, unsigned>, uint32_t> colours;
    for (const cRegion& region :
         Layout_Picture(analysis, cPicture_Kind::Heat_Map, 0, 0, 640, 440).Regions) {
        // Keyed by column, then row, the other way round from the lists above: {1, 0} is the cell
        // with 1.
        colours[{static_cast<unsigned>(region.Hit.Column), static_cast<unsigned>(region.Hit.Row)}] =
            Pixel(image, static_cast<int>(region.X + region.W / 3),
                  static_cast<int>(region.Y + region.H / 3));
    }
    ASSERT_EQ(colours.size(), 4u);
    const uint32_t small = colours[std::pair{0u, 0u}];
    const uint32_t large = colours[std::pair{1u, 0u}];
    const uint32_t infinite = colours[std::pair{0u, 1u}];
    const uint32_t empty = colours[std::pair{1u, 1u}];
    EXPECT_NE(small, large);
    // The infinite value cannot stretch the scale. It takes the colour of the largest finite one,
    // here 1.
    EXPECT_EQ(infinite, large);
    // A cell without pairs has a colour of its own, so it cannot be taken for a small or a large
    // value.
    EXPECT_NE(empty, small);
    EXPECT_NE(empty, large);
}

// In English every text of a figure, drawn or shown on hover, is English; the headings say so.
TEST(PlotDrawing, EnglishFiguresHaveNoRussianText)
{
    // In UTF-8 the letters of the Russian alphabet start with the byte D0 or D1. The superscripts,
    // the thin space and ≤ start with other bytes, so they do not set it off.
    const auto russian = [](const std::string& text) {
        return text.find('\xD0') != std::string::npos || text.find('\xD1') != std::string::npos;
    };
    platform::Prepare_Language(platform::cLanguage::English);
    platform::Use_Language(platform::cLanguage::English);
    for (const cAnalysis& analysis : {plot_fixture::Lines(), plot_fixture::Intersections()}) {
        const cFigure_Layout figure = Layout_Figure(analysis);
        // The heading belongs to no picture, so it is put in first and its texts are checked with
        // the rest.
        std::vector<cLayout> layouts = {figure.Heading};
        for (const cFigure_Layout::cPlace& place : figure.Places) {
            layouts.push_back(
                Layout_Picture(analysis, place.Kind, place.X, place.Y, place.W, place.H));
            // layouts.back() is the layout just added. Nothing may be added to the vector inside
            // this loop, as that could move the regions being read.
            for (const cRegion& region : layouts.back().Regions) {
                const std::string hover = Hit_Text(analysis, place.Kind, region.Hit);
                EXPECT_FALSE(russian(hover)) << hover;
            }
        }
        std::string all;
        for (const cLayout& layout : layouts) {
            for (const cText& text : layout.Texts) {
                all += text.Text + "\n";
            }
        }
        EXPECT_FALSE(russian(all)) << all;
        // The heading has to be there in English, so a figure with no texts at all cannot pass.
        EXPECT_NE(
            all.find(analysis.Mode == cMode::Lines ? "Lines analysis" : "Intersections analysis"),
            std::string::npos)
            << all;
    }
    // The language outlasts this test, and others would see English. The checks above are of the
    // kind that carries on after a failure, so this line is reached even then.
    platform::Use_Language(platform::cLanguage::Russian);
}
