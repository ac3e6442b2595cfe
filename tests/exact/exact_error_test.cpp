// The fixed-width true errors against GMP's rationals: the intersection's integers, the error of
// each formula's coordinates, their order, their binade and their nearest values.
#include "core/exact_error.h"
#include "exact/rational.h"
#include "exact/truth.h"
#include "support/computed_case.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <stdexcept>
#include <vector>

using namespace core;
using namespace search;
using namespace exact;

namespace {

// Builds the GMP integer from two 64-bit halves, the upper one shifted up before the lower one is
// added, and applies the sign last. An unsigned long has to hold 64 bits for this.
mpz_class Mpz_Of(cInt128 value)
{
    const bool negative = value < 0;
    // Negating in unsigned arithmetic also works for the lowest value, -2^127, whose magnitude
    // does not fit the signed type.
    const cUint128 magnitude =
        negative ? cUint128(0) - static_cast<cUint128>(value) : static_cast<cUint128>(value);
    mpz_class result(static_cast<unsigned long>(magnitude >> 64));
    result <<= 64;
    result += static_cast<unsigned long>(static_cast<uint64_t>(magnitude));
    return negative ? mpz_class(-result) : result;
}

// GMP compares rationals correctly only in lowest terms with a positive denominator, hence the
// canonicalize: 6/4 has to become 3/2 before it is compared. The denominator is widened to 128
// bits first, so one of 2^63 or more stays positive.
mpq_class Fraction(cInt128 numerator, uint64_t denominator)
{
    mpq_class value(Mpz_Of(numerator), Mpz_Of(cInt128(denominator)));
    value.canonicalize();
    return value;
}

// Whole-number coordinates, as Line_Integers takes them; the computed lines get the same values
// converted to Real.
struct cLine_Points {
    int64_t X1, Y1, X2, Y2;
};

// Random lines of a grid of N values of step D as the sweep makes them (X2 nudged by 1 at or
// above X1), in pairs whose computed slopes pass the sweep's two tests.
template <class Real>
std::vector<std::pair<cLine_Points, cLine_Points>> Swept_Pairs(uint32_t values, uint32_t step,
                                                               size_t count, uint32_t seed)
{
    std::mt19937_64 random(seed);
    std::uniform_int_distribution<uint32_t> index(0, values - 1);
    auto line = [&] {
        // The braces fix the order of the four draws from left to right, so a seed gives the same
        // points on each run.
        cLine_Points points{int64_t{index(random)} * step, int64_t{index(random)} * step,
                            int64_t{index(random)} * step, int64_t{index(random)} * step};
        // Keeps X1 and X2 apart, so no line is vertical. With a step of 3 and X1 = 6, an X2 of 6
        // becomes 7 and 9 becomes 10, while 3 stays.
        if (points.X2 >= points.X1) {
            points.X2 += 1;
        }
        return points;
    };
    std::vector<std::pair<cLine_Points, cLine_Points>> pairs;
    // Draws until enough pairs pass, so the grid must have lines steep enough for both tests or
    // the loop does not end.
    while (pairs.size() < count) {
        const cLine_Points one = line();
        const cLine_Points two = line();
        const auto k = [](const cLine_Points& p) {
            return Computed_Line<Real>(static_cast<Real>(p.X1), static_cast<Real>(p.Y1),
                                       static_cast<Real>(p.X2), static_cast<Real>(p.Y2))
                .K;
        };
        // Both tested values are divisors in the sweep. The first test also excludes parallel
        // lines, which have no intersection to compare with.
        if (std::fabs(k(one) - k(two)) > 0.5 && std::fabs(k(two)) > 0.5) {
            pairs.emplace_back(one, two);
        }
    }
    return pairs;
}

// Takes 400 random pairs and checks the errors of their four coordinates, 1600 in all, against
// rationals. Errors and truths are collected side by side under the same index, so that the order
// of the errors can be checked afterwards against the order of the truths.
template <class Real> void Check_Against_Gmp(uint32_t values, uint32_t step, uint32_t seed)
{
    std::vector<cExact_Error> errors;
    std::vector<mpq_class> truths;
    for (const auto& [one, two] : Swept_Pairs<Real>(values, step, 400, seed)) {
        const auto line_1 =
            Computed_Line<Real>(static_cast<Real>(one.X1), static_cast<Real>(one.Y1),
                                static_cast<Real>(one.X2), static_cast<Real>(one.Y2));
        const auto line_2 =
            Computed_Line<Real>(static_cast<Real>(two.X1), static_cast<Real>(two.Y1),
                                static_cast<Real>(two.X2), static_cast<Real>(two.Y2));
        const cPair_Case<Real> pair = Computed_Pair(line_1, line_2);
        const cExact_Point exact =
            Exact_Intersection(Exact_Line(line_1.X1, line_1.Y1, line_1.X2, line_1.Y2),
                               Exact_Line(line_2.X1, line_2.Y1, line_2.X2, line_2.Y2));

        cExact_Point_Integers point;
        ASSERT_TRUE(Intersection_Integers(Line_Integers(one.X1, one.Y1, one.X2, one.Y2),
                                          Line_Integers(two.X1, two.Y1, two.X2, two.Y2), point));
        // X and Y share the denominator Q, which is why a single Q serves the errors of both
        // coordinates below.
        ASSERT_EQ(Fraction(point.P_X, point.Q), exact.X);
        ASSERT_EQ(Fraction(point.P_Y, point.Q), exact.Y);

        // X and Y alternate, so an even index is an X and has to be measured against P_X.
        const Real computed[4] = {pair.Xa, pair.Ya, pair.Xb, pair.Yb};
        for (int i = 0; i < 4; ++i) {
            const bool is_x = i % 2 == 0;
            const cExact_Error error = Error_Of(computed[i], is_x ? point.P_X : point.P_Y, point.Q);
            const mpq_class truth = abs(Exact_Value(computed[i]) - (is_x ? exact.X : exact.Y));
            ASSERT_EQ(Exact_Value(error), truth) << "coordinate " << i;
            errors.push_back(error);
            truths.push_back(truth);
            // Zero lies in no binade and has no value just below it, so the checks that follow do
            // not apply to it.
            if (truth == 0) {
                continue;
            }
            // The binade is the exponent of the largest power of two not above the error: 5/16
            // lies between 1/4 and 1/2, so its binade is -2. The shift count must not be negative,
            // so a negative binade puts the power into the denominator.
            const int binade = Binade_Of(error);
            mpq_class low(1);
            if (binade >= 0) {
                low = mpq_class(mpz_class(1) << binade);
            } else {
                low = mpq_class(mpz_class(1), mpz_class(1) << -binade);
            }
            ASSERT_TRUE(low <= truth && truth < 2 * low) << "binade " << binade;
            // Nearest: no neighbour is nearer; truncated: at most the truth, its successor above.
            const Real nearest = Nearest_Of<Real>(error);
            const mpq_class distance = abs(Exact_Value(nearest) - truth);
            // The two targets serve as directions: toward 0 gives the neighbour below, toward
            // 1e300 the one above.
            ASSERT_LE(distance, abs(Exact_Value(std::nextafter(nearest, Real(0))) - truth));
            ASSERT_LE(distance, abs(Exact_Value(std::nextafter(nearest, Real(1e300))) - truth));
            const Real truncated = Truncated_Of<Real>(error);
            ASSERT_LE(Exact_Value(truncated), truth);
            ASSERT_GT(Exact_Value(std::nextafter(truncated, Real(1e300))), truth);
            ASSERT_EQ(Exceeds_Half(error), truth > mpq_class(1, 2));
        }
    }
    // The order of neighbouring errors, of each with itself, and of many with errors of other
    // binades.
    for (size_t i = 0; i + 1 < errors.size(); ++i) {
        // The third index jumps about the list: with 1600 errors, i = 1 is compared with 7919 %
        // 1600 = 1519.
        for (size_t j : {i, i + 1, (i * 7919) % errors.size()}) {
            const int expected = truths[i] < truths[j] ? -1 : (truths[i] > truths[j] ? 1 : 0);
            ASSERT_EQ(Compare(errors[i], errors[j]), expected) << i << " against " << j;
        }
    }
}

struct cGrid_Case {
    const char* Name;
    uint32_t Values;
    uint32_t Step;
};

// The third grid reaches 7 * 306,783,378 = 2,147,483,646, two below 2^31, so it has the largest
// integers. The first two share an extent of 129,600,000 in different steps, and the last stays
// below 120 apart from the nudge.
const cGrid_Case Grids[] = {
    {"default", 60, 2160000},
    {"ten values", 10, 12960000},
    {"near two to the 31", 7, 306783378},
    {"small step", 40, 3},
};

TEST(ExactError, EveryFormulaCoordinateMatchesGmpAt64Bits)
{
    for (const cGrid_Case& grid : Grids) {
        SCOPED_TRACE(grid.Name);
        Check_Against_Gmp<long double>(grid.Values, grid.Step, 11);
    }
}

TEST(ExactError, EveryFormulaCoordinateMatchesGmpAt53Bits)
{
    for (const cGrid_Case& grid : Grids) {
        SCOPED_TRACE(grid.Name);
        Check_Against_Gmp<double>(grid.Values, grid.Step, 12);
    }
}

// Builds the value numerator / (denominator * 2^shift) directly, in terms that need not be
// reduced.
cExact_Error Error(cUint128 numerator, uint64_t denominator, int32_t shift)
{
    cExact_Error error;
    error.Numerator = cWide<4>::From(numerator);
    error.Denominator = denominator;
    error.Shift = shift;
    return error;
}

TEST(ExactError, EqualValuesInOtherTermsCompareEqual)
{
    const cExact_Error a = Error(12345, 1000003, 70);
    // Numerator and denominator are both multiplied by 3, and the factor 2^5 in the numerator is
    // cancelled by a shift of 75 in place of 70.
    const cExact_Error scaled = Error(cUint128{12345} * 3 << 5, 3000009, 75);
    EXPECT_EQ(Compare(a, scaled), 0);
    EXPECT_EQ(Compare(scaled, a), 0);
    // One unit more in the numerator, 1,185,121 in place of 1,185,120, is the smallest step these
    // terms allow, and the comparison has to see it.
    const cExact_Error above = Error(cUint128{12345} * 3 << 5 | 1, 3000009, 75);
    EXPECT_EQ(Compare(a, above), -1);
    EXPECT_EQ(Compare(above, a), 1);
    EXPECT_EQ(Compare(Error(0, 5, 3), Error(0, 7, 0)), 0);
    EXPECT_EQ(Compare(Error(0, 5, 3), a), -1);
}

TEST(ExactError, HalfIsTheToleranceExactly)
{
    EXPECT_FALSE(Exceeds_Half(Error(1, 2, 0)));
    EXPECT_FALSE(Exceeds_Half(Error(cUint128{1} << 100, 1, 101)));
    EXPECT_TRUE(Exceeds_Half(Error((cUint128{1} << 100) + 1, 1, 101)));
    EXPECT_FALSE(Exceeds_Half(Error((cUint128{1} << 100) - 1, 1, 101)));
    // Just above 1/2, nearer to it than half an ulp: its nearest long double is 0.5 itself.
    const cExact_Error just_above = Error((cUint128{1} << 100) + 1, 1, 101);
    // The error is 0.5 + 2^-101, while long doubles just above 0.5 are 2^-64 apart. Whether an
    // error is over the tolerance therefore has to be asked of the exact error and not of its
    // rounded value.
    EXPECT_EQ(Nearest_Of<long double>(just_above), 0.5L);
}

TEST(ExactError, ComputedZeroAgainstAnExactValue)
{
    // 0 against -7/3 and against 0.
    const cExact_Error error = Error_Of(0.0L, -7, 3);
    // The error is a magnitude: 0 - (-7/3) and its opposite both give 7/3.
    EXPECT_EQ(Exact_Value(error), mpq_class(7, 3));
    EXPECT_TRUE(Error_Of(0.0, 0, 9).Is_Zero());
    // A tiny computed value against an exact 0: the error is the value itself.
    const long double tiny = std::ldexp(1.0L, -100);
    EXPECT_EQ(Exact_Value(Error_Of(tiny, 0, 7)), Exact_Value(tiny));
    EXPECT_EQ(Exact_Value(Error_Of(-std::ldexp(1.0, -90), 0, 3)),
              Exact_Value(std::ldexp(1.0, -90)));
    EXPECT_EQ(Exact_Value(Error_Of(-0.0L, 5, 1)), mpq_class(5));
}

// Over the common denominator, a computed 2^-n against 2^93/3 needs a numerator of about 2^(93+n):
// 2^183 for n = 90, which fits 256 bits, and 2^293 for n = 200, which does not.
TEST(ExactError, ValuesFarFromTheTruthTakeTheWideWayOrAreRefused)
{
    // A computed value far below a large exact one: past 128 bits, within 256.
    const cInt128 p = cInt128{1} << 93;
    const long double tiny = std::ldexp(1.0L, -90);
    EXPECT_EQ(Exact_Value(Error_Of(tiny, p, 3)), abs(Exact_Value(tiny) - Fraction(p, 3)));
    const double tiny_double = std::ldexp(1.0, -100);
    // The exact value is negative, so the distance is the sum of the two magnitudes.
    EXPECT_EQ(Exact_Value(Error_Of(tiny_double, -p, 5)), Exact_Value(tiny_double) + Fraction(p, 5));
    // A huge computed value against a small exact one.
    const long double huge = std::ldexp(1.0L, 99);
    // The numerator is close to 2^99 * 2^62 = 2^161, so a large denominator alone can take an
    // error past 128 bits.
    EXPECT_EQ(Exact_Value(Error_Of(huge, 1, (uint64_t{1} << 62) + 1)),
              Exact_Value(huge) - mpq_class(1, (mpz_class(1) << 62) + 1));
    // Past 256 bits no value is held rather than a wrong one.
    EXPECT_THROW(Error_Of(std::ldexp(1.0L, -200), p, 3), std::overflow_error);
}

} // namespace
