#include "cli/svg_inline.h"

namespace cli {

namespace {

// Copies `svg` with `prefix` put after each occurrence of `marker`.
std::string Prefixed_After(std::string_view svg, std::string_view marker, std::string_view prefix)
{
    std::string result;
    result.reserve(svg.size());
    size_t done = 0;
    for (size_t at = svg.find(marker); at != std::string_view::npos;
         at = svg.find(marker, at + marker.size())) {
        result.append(svg.substr(done, at + marker.size() - done));
        result.append(prefix);
        done = at + marker.size();
    }
    result.append(svg.substr(done));
    return result;
}

} // namespace

std::string Svg_For_Page(std::string_view svg, std::string_view prefix)
{
    if (svg.starts_with("<?xml")) {
        const size_t end = svg.find("?>");
        svg.remove_prefix(end == std::string_view::npos ? svg.size() : end + 2);
        while (!svg.empty() && (svg.front() == '\n' || svg.front() == '\r')) {
            svg.remove_prefix(1);
        }
    }
    // The markers cover both attribute spellings cairo and the overlay use; a space before "id"
    // keeps names that merely end in "id" (e.g. "grid=") out.
    std::string result = Prefixed_After(svg, " id=\"", prefix);
    result = Prefixed_After(result, "href=\"#", prefix);
    result = Prefixed_After(result, "url(#", prefix);
    return result;
}

} // namespace cli
