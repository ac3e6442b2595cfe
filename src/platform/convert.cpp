/*
 * Converts between numbers and text by std::to_chars and std::from_chars, which ignore the locale.
 * Str_To_Whole parses whole numbers for both Str_To_Int and Whole_Within, which add their own
 * range checks: the first throws, the second returns a message. Str_To_Float checks the grammar by
 * hand before the library computes the value. Refusals of the grammar go through Refuse, which
 * quotes the text as the caller passed it, spaces included.
 */
#include "platform/convert.h"

#include <cctype>
#include <charconv>
#include <limits>

namespace platform {

namespace {

// Only ' ' is dropped, so a tab or newline stays and is refused later. The result points into the
// caller's characters.
std::string_view Trim_Spaces(std::string_view text)
{
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    return text;
}

[[noreturn]] void Refuse(std::string_view text, const char* what)
{
    throw cConvert_Error("'" + std::string(text) + "' is not a valid " + what + " value");
}

// A plain comparison also holds for negative char values, for which std::isdigit is undefined.
bool Is_Digit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

std::string Float_To_Str(long double value)
{
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    // std::to_chars writes no terminating null, so the end comes from result.ptr. With 15 digits
    // the text stays far below 64 characters.
    return std::string(buffer, result.ptr);
}

std::string Double_To_Str(double value)
{
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    return std::string(buffer, result.ptr);
}

cWhole_Number Str_To_Whole(std::string_view text)
{
    std::string_view body = Trim_Spaces(text);
    cWhole_Number number;
    if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
        number.Negative = body.front() == '-';
        body.remove_prefix(1);
    }
    // Refuses empty text, spaces alone and a lone sign.
    if (body.empty()) {
        Refuse(text, "integer");
    }
    uint64_t magnitude = 0;
    bool fits = true;
    for (char c : body) {
        if (!Is_Digit(c)) {
            Refuse(text, "integer");
        }
        const auto digit = static_cast<uint64_t>(c - '0');
        // Tests before multiplying, so nothing wraps: after 1844674407370955161 a digit 5 still
        // fits, a 6 does not. Once false, it stays false, but the loop goes on so that a later
        // non-digit is still refused.
        fits = fits && magnitude <= (std::numeric_limits<uint64_t>::max() - digit) / 10;
        if (fits) {
            magnitude = magnitude * 10 + digit;
        }
    }
    if (fits) {
        number.Magnitude = magnitude;
    }
    return number;
}

std::variant<uint64_t, std::string> Whole_Within(std::string_view text, uint64_t lowest,
                                                 uint64_t highest)
{
    cWhole_Number number;
    try {
        number = Str_To_Whole(text);
    } catch (const cConvert_Error& error) {
        return std::string(error.what());
    }
    const bool zero = number.Magnitude && *number.Magnitude == 0;
    // "-0" counts as zero. A missing magnitude is tested first, since the later operands read it.
    if (!number.Magnitude || (number.Negative && !zero) || *number.Magnitude < lowest ||
        *number.Magnitude > highest) {
        std::string message(1, '\'');
        message.append(text);
        message.append("' is not within ");
        message.append(std::to_string(lowest)).append(" to ").append(std::to_string(highest));
        return message;
    }
    return *number.Magnitude;
}

int32_t Str_To_Int(std::string_view text)
{
    const cWhole_Number number = Str_To_Whole(text);
    constexpr uint64_t largest = std::numeric_limits<int32_t>::max();
    // A minus sign allows one more: 2147483648 passes only as negative, and is negated in 64 bits,
    // where it fits.
    if (!number.Magnitude || *number.Magnitude > largest + (number.Negative ? 1 : 0)) {
        Refuse(text, "integer");
    }
    const auto magnitude = static_cast<int64_t>(*number.Magnitude);
    return static_cast<int32_t>(number.Negative ? -magnitude : magnitude);
}

long double Str_To_Float(std::string_view text)
{
    std::string_view body = Trim_Spaces(text);
    std::string_view number = body;
    // std::from_chars takes a leading '-' but no '+'.
    if (!number.empty() && number.front() == '+') {
        number.remove_prefix(1);
    }
    // Digits, an optional fraction and an optional exponent; no hexadecimal, infinity or NaN.
    size_t i = number.empty() || number.front() != '-' ? 0 : 1;
    size_t digits = 0;
    while (i < number.size() && Is_Digit(number[i])) {
        ++i, ++digits;
    }
    if (i < number.size() && number[i] == '.') {
        ++i;
        while (i < number.size() && Is_Digit(number[i])) {
            ++i, ++digits;
        }
    }
    // Digits on both sides of the point count together: "5." and ".5" pass, "." does not.
    if (digits == 0) {
        Refuse(text, "floating point");
    }
    if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
        ++i;
        if (i < number.size() && (number[i] == '+' || number[i] == '-')) {
            ++i;
        }
        size_t exponent_digits = 0;
        while (i < number.size() && Is_Digit(number[i])) {
            ++i, ++exponent_digits;
        }
        if (exponent_digits == 0) {
            Refuse(text, "floating point");
        }
    }
    if (i != number.size()) {
        Refuse(text, "floating point");
    }
    long double value = 0.0L;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    // The grammar holds by now, but the value may still be out of range, as in "1e99999".
    if (result.ec != std::errc() || result.ptr != number.data() + number.size()) {
        Refuse(text, "floating point");
    }
    return value;
}

} // namespace platform
