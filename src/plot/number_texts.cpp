/*
 * Builds the number strings from plain digits, adding UTF-8 superscripts and thin spaces by hand.
 */
#include "plot/number_texts.h"

#include <charconv>

namespace plot {
namespace {

std::string Superscript(long value)
{
    // Each superscript digit takes several bytes in UTF-8, so the table holds strings, not chars.
    static constexpr const char* digits[] = {"⁰", "¹", "²", "³", "⁴", "⁵", "⁶", "⁷", "⁸", "⁹"};
    std::string text = value < 0 ? "⁻" : "";
    const std::string plain = std::to_string(value < 0 ? -value : value);
    for (const char c : plain) {
        text += digits[c - '0'];
    }
    return text;
}

} // namespace

std::string Power_Of_Two(int k)
{
    std::string text = "2";
    text += Superscript(k);
    return text;
}

std::string Decade_Text(int d)
{
    if (d == 0) {
        return "1";
    }
    if (d == 1) {
        return "10";
    }
    std::string text = "10";
    text += Superscript(d);
    return text;
}

std::string Group_Digits(uint64_t value)
{
    const std::string plain = std::to_string(value);
    std::string text;
    for (size_t i = 0; i < plain.size(); ++i) {
        // For 1234567 a space goes in before indexes 1 and 4, where 6 and 3 digits remain; i > 0
        // keeps 123 from starting with one.
        if (i > 0 && (plain.size() - i) % 3 == 0) {
            text += "\u2009";
        }
        text += plain[i];
    }
    return text;
}

std::string Short_Number(double value, int digits)
{
    char buffer[64];
    // The general format drops trailing zeros and turns to an exponent for very small or large
    // values: 12.5 stays "12.5" at four digits.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits);
    return std::string(buffer, result.ptr);
}

std::string Percent(uint64_t part, uint64_t whole)
{
    if (whole == 0) {
        return "0 %";
    }
    return Short_Number(100.0 * static_cast<double>(part) / static_cast<double>(whole), 3) + " %";
}

} // namespace plot
