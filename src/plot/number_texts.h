#pragma once

#include <cstdint>
#include <string>

// The numbers the pictures show, as texts: powers of two and ten with superscript exponents,
// counts in groups of three digits, short decimals and percentages. '.' whatever the locale.

namespace plot {

// 2 with k as a superscript: "2⁻⁶".
std::string Power_Of_Two(int k);

// The decade 10^d of a log axis: "1", "10", "10²", ...
std::string Decade_Text(int d);

// Digits in groups of three, split by thin spaces.
std::string Group_Digits(uint64_t value);

// A short decimal for legends: `digits` significant digits.
std::string Short_Number(double value, int digits = 4);

// part/whole as a percentage of three significant digits, "0 %" of nothing.
std::string Percent(uint64_t part, uint64_t whole);

} // namespace plot
