/*
 * Checks the conversions between numbers and text: floating-point output with 15 significant
 * digits, and strict parsing of integers and decimals. Literal texts pin Float_To_Str, which then
 * serves as the reference for Double_To_Str. Refusals come in two forms: Str_To_Int and
 * Str_To_Float throw cConvert_Error, while Whole_Within returns its message in place of the
 * number. The locale test changes state of the whole process and has to put it back.
 */
#include "platform/convert.h"

#include <clocale>
#include <gtest/gtest.h>
#include <string>

namespace {

TEST(FloatToStr, GeneralFormatWith15Digits)
{
    // Trailing zeros are dropped: 2^-46 is 1.42108547152020e-14 to 15 digits and prints one digit
    // shorter. A decimal exponent of -4 still prints in positional form, while 7e18, too long for
    // 15 digits, takes an exponent.
    const struct {
        long double Value;
        const char* Text;
    } cases[] = {
        {0.0L, "0"},
        {129600000.0L, "129600000"},
        {127440001.0L, "127440001"},
        {0.5L, "0.5"},
        {1000000001.0L, "1000000001"},
        {0x1p-46L, "1.4210854715202e-14"},
        {-2160000.0L / 13.0L, "-166153.846153846"},
        {58320001.0L * 0x1p-37L, "0.000424333855335135"},
        {7e18L, "7e+18"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::Float_To_Str(c.Value), c.Text);
    }
}

TEST(FloatToStr, DoublesGiveTheTextOfTheirExactValue)
{
    // Values where a double's 15 digits are close to a rounding boundary, ties among them.
    const double values[] = {0.0,
                             -0.0,
                             0.5,
                             127440000.61154366,
                             0x1p-46,
                             1.0 / 3.0,
                             -2160000.0 / 13.0,
                             0.000424333855335135,
                             7e18,
                             1e15,
                             999999999999999.5,
                             0.1,
                             123456789012345.67,
                             2.5e-300,
                             0x1.fffffffffffffp1023};
    for (double value : values) {
        // Widening a double to long double is exact, so both functions see the same number and any
        // difference comes from rounding. 999999999999999.5 is a true tie at 15 digits.
        EXPECT_EQ(platform::Double_To_Str(value),
                  platform::Float_To_Str(static_cast<long double>(value)))
            << value;
    }
}

TEST(FloatToStr, IgnoresTheProcessLocale)
{
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // The text is copied because a later setlocale call may overwrite the string that the pointer
    // refers to.
    const std::string saved = previous ? previous : "C";
    // A failed setlocale leaves the locale as it was, so the skip has nothing to restore.
    if (std::setlocale(LC_ALL, "ru_RU.UTF-8") == nullptr &&
        std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
        GTEST_SKIP() << "no locale with a decimal comma installed";
    }
    // Under a decimal comma, locale-dependent code would write "0,5" and stop reading "12.5" at
    // the point. EXPECT rather than ASSERT lets a failure still reach the restoring call below.
    EXPECT_EQ(platform::Float_To_Str(0.5L), "0.5");
    EXPECT_EQ(platform::Str_To_Float("12.5"), 12.5L);
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(StrToInt, AcceptsStrictDecimalIntegers)
{
    // Surrounding spaces and a plus sign are accepted, and leading zeros don't mean octal. The
    // lowest value is written as a subtraction because 2147483648 alone doesn't fit an int.
    const struct {
        const char* Text;
        int32_t Value;
    } cases[] = {{"1", 1},
                 {" 42 ", 42},
                 {"-7", -7},
                 {"+3", 3},
                 {"0", 0},
                 {"2147483647", 2147483647},
                 {"-2147483648", -2147483647 - 1},
                 {"007", 7}};
    for (const auto& c : cases) {
        EXPECT_EQ(platform::Str_To_Int(c.Text), c.Value) << c.Text;
    }
}

TEST(StrToInt, RefusesAnythingElseNamingTheText)
{
    // Both limits are missed by exactly one. Spaces are refused inside the number, and a tab is
    // refused even in front.
    for (const char* text : {"", " ", "abc", "1.5", "1e3", "0x10", "12a", "- 1", "2147483648",
                             "-2147483649", "99999999999999999999", "+", "1 2", "\t1"}) {
        try {
            platform::Str_To_Int(text);
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const platform::cConvert_Error& error) {
            // Searching with the quotes included keeps the check meaningful for empty text, where
            // the message must contain ''.
            EXPECT_NE(std::string(error.what()).find(std::string("'") + text + "'"),
                      std::string::npos);
        }
    }
}

// The grammar of Str_To_Int at any size: a number outside the range is out of range, not "no
// number", and every refusal names the text.
TEST(WholeWithin, ReadsOneGrammarWithinItsRange)
{
    const uint64_t max = UINT64_MAX;
    const struct {
        const char* Text;
        uint64_t Lowest;
        uint64_t Highest;
        // Holds either the number or the message, so a result of the wrong kind fails the
        // comparison too. Both bounds are inclusive, and "-0" counts as 0 although "-1" is out of
        // range.
        std::variant<uint64_t, std::string> Expected;
    } cases[] = {
        {" +7 ", 0, 10, uint64_t{7}},
        {"-0", 0, 10, uint64_t{0}},
        {"18446744073709551615", 0, max, max},
        {"18446744073709551616", 0, max,
         "'18446744073709551616' is not within 0 to 18446744073709551615"},
        {"-1", 0, 10, "'-1' is not within 0 to 10"},
        {"21", 1, 20, "'21' is not within 1 to 20"},
        {"0", 1, 20, "'0' is not within 1 to 20"},
        {"1.5", 0, 10, "'1.5' is not a valid integer value"},
        {"", 0, 10, "'' is not a valid integer value"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::Whole_Within(c.Text, c.Lowest, c.Highest), c.Expected) << c.Text;
    }
}

TEST(StrToFloat, ReadsDecimalNumbersOnly)
{
    EXPECT_EQ(platform::Str_To_Float("12"), 12.0L);
    EXPECT_EQ(platform::Str_To_Float(" -0.25 "), -0.25L);
    EXPECT_EQ(platform::Str_To_Float("1e3"), 1000.0L);
    // The C function strtold would take the hexadecimal, "inf" and "nan" forms, and would read
    // "1,5" and "1e" as 1 by stopping early.
    for (const char* text : {"", "abc", "1,5", "0x1p3", "inf", "nan", "1e", "."}) {
        EXPECT_THROW(platform::Str_To_Float(text), platform::cConvert_Error) << text;
    }
}

} // namespace
