#pragma once

#include <string>
#include <string_view>

namespace cli {

// An SVG document made ready to sit inside an HTML page beside others: its XML declaration
// dropped, and every id it defines (cairo names its glyphs "glyph0-0", its surfaces "surface5", in
// every document alike) given `prefix`, together with every reference to one ("#id" in an href,
// "url(#id)" in a style or attribute), so that two pictures on one page never share an id.
std::string Svg_For_Page(std::string_view svg, std::string_view prefix);

} // namespace cli
