/*
 * Checks the conversion of floating-point values to exact rationals and the steps that lead back:
 * rounding to the nearest double, measuring an error in ulps, and printing 21 significant digits.
 * Exact_Value is first pinned to literal fractions. Two sweeps over one shared sample then pass
 * its results to Nearest_Double and Decimal_Text, with the hardware cast and std::to_chars as
 * independent references. Ties and rationals that no long double can hold get hand-worked cases.
 * The expected numbers rely on a long double with a 64-bit significand.
 */
#include "exact/rational.h"
#include "support/power_of_two.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <stdexcept>
#include <vector>

using namespace exact;

namespace {

// Long doubles over the whole exponent range, both signs, and the edges of the format.
std::vector<long double> Sample_Long_Doubles()
{
    std::vector<long double> values{0.0L,
                                    -0.0L,
                                    1.0L,
                                    -2160000.0L,
                                    0.1L,
                                    1.0L / 3.0L,
                                    0x1.fffffffffffffffep+63L,
                                    std::numeric_limits<long double>::max(),
                                    std::numeric_limits<long double>::min(),
                                    std::numeric_limits<long double>::denorm_min()};
    std::mt19937_64 random(20261225);
    // With a significand in [0.5, 1), these exponents stay inside the normal range, so std::ldexp
    // neither overflows nor drops bits.
    std::uniform_int_distribution<int> exponent(-16000, 16000);
    for (int i = 0; i < 2000; ++i) {
        // Setting the top bit puts the integer in [2^63, 2^64), so it uses the full 64-bit
        // significand and converts without rounding.
        const long double significand =
            static_cast<long double>(random() | (uint64_t{1} << 63)) * 0x1p-64L;
        // The first 1000 values spread over the wide exponent range, where most don't fit a
        // double. The rest cycle through -100 to 99 (i = 1000 gives -100, i = 1199 gives 99),
        // which keeps them in reach of the double comparison.
        const long double value =
            std::ldexp(significand, i < 1000 ? exponent(random) : i % 200 - 100);
        values.push_back(i % 2 == 0 ? value : -value);
    }
    return values;
}

std::string To_Chars_21(long double value)
{
    char buffer[128];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 21);
    // std::to_chars writes no terminator, so result.ptr marks the end. The longest text, with
    // sign, point and exponent, stays under 30 characters.
    return std::string(buffer, result.ptr);
}

TEST(ExactValue, LongDoublesAreExactInLowestTerms)
{
    EXPECT_EQ(Rational_Text(Exact_Value(0.75L)), "3/4");
    EXPECT_EQ(Rational_Text(Exact_Value(-0x1p-70L)), "-1/1180591620717411303424");
    EXPECT_EQ(Rational_Text(Exact_Value(2160000.0L)), "2160000");
    EXPECT_EQ(Rational_Text(Exact_Value(-0.0L)), "0");
    // The largest significand: all 64 bits set.
    EXPECT_EQ(Rational_Text(Exact_Value(0x1.fffffffffffffffep+63L)), "18446744073709551615");
    // The smallest subnormal is 2^(-16382 - 63).
    EXPECT_EQ(Exact_Value(std::numeric_limits<long double>::denorm_min()), Power_Of_Two(-16445));
    EXPECT_EQ(Exact_Value(0.1), Exact_Value(static_cast<long double>(0.1)));
}

TEST(ExactValue, NonFiniteValuesAreRefused)
{
    EXPECT_THROW(Exact_Value(std::numeric_limits<long double>::infinity()), std::domain_error);
    EXPECT_THROW(Exact_Value(-std::numeric_limits<long double>::infinity()), std::domain_error);
    EXPECT_THROW(Exact_Value(std::numeric_limits<long double>::quiet_NaN()), std::domain_error);
    EXPECT_THROW(Exact_Value(std::numeric_limits<double>::quiet_NaN()), std::domain_error);
}

// The hardware's conversion of a long double to double is one correct rounding of the same
// exact value, so it checks both the exact value and its nearest double.
TEST(NearestDouble, AgreesWithTheHardwareRounding)
{
    for (long double value : Sample_Long_Doubles()) {
        // Only results with a double's full 53-bit precision are compared. Zero is let through by
        // the explicit test, and -0.0 passes because == treats both zeros as equal.
        if (std::fabs(value) > std::numeric_limits<double>::max() ||
            (value != 0 && std::fabs(value) < std::numeric_limits<double>::min())) {
            continue;
        }
        EXPECT_EQ(Nearest_Double(Exact_Value(value)), static_cast<double>(value))
            << To_Chars_21(value);
    }
}

TEST(NearestDouble, TiesGoToEven)
{
    const mpq_class two_53 = Power_Of_Two(53);
    // 2^53 + 1 is halfway between 2^53 and 2^53 + 2 and goes down; 2^53 + 3 is halfway between
    // 2^53 + 2 and 2^53 + 4 and goes up. Together they rule out both truncation and rounding
    // halves one way.
    EXPECT_EQ(Nearest_Double(two_53 + 1), 0x1p53);
    EXPECT_EQ(Nearest_Double(two_53 + 3), 0x1p53 + 4);
    EXPECT_EQ(Nearest_Double(-(two_53 + 3)), -(0x1p53 + 4));
    EXPECT_EQ(Nearest_Double(mpq_class(1, 3)), 1.0 / 3.0);
    EXPECT_EQ(Nearest_Double(mpq_class(-2, 3)), -2.0 / 3.0);
}

TEST(Ulps, UnitOfTheExactValuesBinade)
{
    struct cCase {
        mpq_class Error;
        mpq_class Exact;
        int Digits;
        double Expected;
    };
    // The ulp is 2^(e - Digits + 1) for an exact value in [2^e, 2^(e+1)), whatever its sign. For
    // -3/4 with 53 digits, e is -1 and the ulp 2^-53, so an error of 2^-54 is 0.5.
    const cCase cases[] = {
        {Power_Of_Two(-63), 1, 64, 1.0},
        {Power_Of_Two(-52), 1, 53, 1.0},
        // The binade of 2 - 2^-60 is [1, 2); that of 2 is [2, 4).
        {Power_Of_Two(-63), 2 - Power_Of_Two(-60), 64, 1.0},
        {Power_Of_Two(-63), 2, 64, 0.5},
        {Power_Of_Two(-54), mpq_class(-3, 4), 53, 0.5},
        {mpq_class(1, 3) * Power_Of_Two(-65), mpq_class(-1, 3), 64, 1.0 / 3.0},
        {0, 127440000, 64, 0.0},
    };
    for (const cCase& c : cases) {
        const std::optional<double> ulps = Ulps(c.Error, c.Exact, c.Digits);
        ASSERT_TRUE(ulps.has_value()) << c.Exact;
        EXPECT_EQ(*ulps, c.Expected) << c.Error << " of " << c.Exact;
    }
    // Zero lies in no binade and so has no ulp: the result is empty, unlike the 0.0 for a zero
    // error on a nonzero value.
    EXPECT_FALSE(Ulps(mpq_class(1, 2), 0, 64).has_value());
}

TEST(DecimalText, MatchesTheExactConversionOfLongDoubles)
{
    // A rational has no sign of zero: -0 is "0".
    for (long double value : Sample_Long_Doubles()) {
        EXPECT_EQ(Decimal_Text(Exact_Value(value)), value == 0 ? "0" : To_Chars_21(value));
    }
}

TEST(DecimalText, RoundsRationalsToNearestWithTiesToEven)
{
    const mpz_class e21 = mpz_class(1000000) * 1000000 * 1000000 * 1000;
    struct cCase {
        mpq_class Value;
        const char* Text;
    };
    // 10^20 + 2.5 and 10^20 + 3.5 are ties at the 21st digit and go to the even 2 and 4. 10^21 -
    // 0.5 carries into a 22nd digit, which switches the text to exponent form.
    const cCase cases[] = {
        {mpq_class(1, 3), "0.333333333333333333333"},
        {mpq_class(-2, 3), "-0.666666666666666666667"},
        {mpq_class(-1, 118800000), "-8.41750841750841750842e-09"},
        {mpq_class(7009200059, 55), "127440001.072727272727"},
        {mpq_class(1, 10000), "0.0001"},
        {mpq_class(e21 + 25, 10), "100000000000000000002"},
        {mpq_class(e21 + 35, 10), "100000000000000000004"},
        {mpq_class(e21 * 10 - 5, 10), "1e+21"},
        {mpq_class(e21 * e21 * e21 * e21 * e21), "1e+105"},
    };
    for (const cCase& c : cases) {
        mpq_class value = c.Value;
        // The two-argument mpq_class constructor doesn't reduce the fraction, and GMP expects
        // lowest terms: (10^21 + 25)/10 still shares a factor of 5. The cases are const, hence the
        // copy.
        value.canonicalize();
        EXPECT_EQ(Decimal_Text(value), c.Text);
    }
}

} // namespace
