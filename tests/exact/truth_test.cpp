#include "exact/truth.h"
#include "support/computed_case.h"
#include "support/power_of_two.h"
#include "support/recording_services.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace core;
using namespace search;
using namespace exact;

namespace {

void Expect_Exact(const cError& error, bool on_zero)
{
    EXPECT_EQ(error.Absolute, 0);
    if (on_zero) {
        EXPECT_FALSE(error.Ulps.has_value());
    } else {
        EXPECT_EQ(error.Ulps, 0.0);
    }
}

template <typename tReal> class Truth : public testing::Test {
};
using cPrecisions = testing::Types<long double, double>;
TYPED_TEST_SUITE(Truth, cPrecisions);

TYPED_TEST(Truth, LineThroughTheOriginIsExact)
{
    const cLine_Truth truth = Line_Truth(Computed_Line<TypeParam>(0, 0, 1, 2160000));
    EXPECT_EQ(Rational_Text(truth.K), "2160000");
    EXPECT_EQ(Rational_Text(truth.B), "0");
    Expect_Exact(truth.K_Error, false);
    // B, X1 and Y1 are exactly 0: no ulp, so no size in ulps.
    Expect_Exact(truth.B_Error, true);
    Expect_Exact(truth.Checks[0], true);
    Expect_Exact(truth.Checks[1], true);
    Expect_Exact(truth.Checks[2], false);
    Expect_Exact(truth.Checks[3], false);
}

// The nudged line through (127,440,000, 127,440,000) and (8,640,000, 127,440,001): K =
// -1/118,800,000 and B = 127,440,000 + 127,440,000/118,800,000 = 127,440,000 + 59/55.
TYPED_TEST(Truth, NudgedLineOfTheLargestChecks)
{
    const cLine_Case<TypeParam> line =
        Computed_Line<TypeParam>(127440000, 127440000, 8640000, 127440001);
    const cLine_Truth truth = Line_Truth(line);
    EXPECT_EQ(Rational_Text(truth.K), "-1/118800000");
    EXPECT_EQ(Rational_Text(truth.B), "7009200059/55");
    EXPECT_EQ(truth.K_Error.Absolute, abs(Exact_Value(line.K) - truth.K));
    EXPECT_GT(truth.K_Error.Absolute, 0);
    EXPECT_GT(truth.B_Error.Absolute, 0);
    // K·x + B reproduces both Ys; only the X checks, divided by the tiny K, drift.
    Expect_Exact(truth.Checks[1], false);
    Expect_Exact(truth.Checks[3], false);
    if constexpr (std::is_same_v<TypeParam, double>) {
        EXPECT_EQ(truth.Checks[0].Absolute, 320625 * Power_Of_Two(-19));
        EXPECT_EQ(truth.Checks[2].Absolute, 320625 * Power_Of_Two(-19));
    } else {
        EXPECT_EQ(truth.Checks[0].Absolute, 58320001 * Power_Of_Two(-37));
        EXPECT_EQ(truth.Checks[2].Absolute, 455625 * Power_Of_Two(-30));
    }
    // X1 lies in [2^26, 2^27): ulp 2^(26-63) or 2^(26-52).
    const int ulp_exponent = 26 - (Significand_Digits<TypeParam> - 1);
    const mpq_class ulps = truth.Checks[0].Absolute / Power_Of_Two(ulp_exponent);
    EXPECT_EQ(truth.Checks[0].Ulps, ulps.get_d());
}

// y = x and the line through (0, 7) and (3, 3), y = 7 - 4x/3, meet at the whole point (3, 3).
// K2 = -4/3 is rounded: formula 1 misses the point by one ulp (2^(1 - digits + 1) in [2, 4)) in
// both X and Y; formula 2 finds X exactly and misses Y by the same ulp.
TYPED_TEST(Truth, PairMeetingAtAWholePoint)
{
    const cPair_Case<TypeParam> pair =
        Computed_Pair(Computed_Line<TypeParam>(0, 0, 1, 1), Computed_Line<TypeParam>(0, 7, 3, 3));
    const cPair_Truth truth = Pair_Truth(pair);
    EXPECT_EQ(Rational_Text(truth.X), "3");
    EXPECT_EQ(Rational_Text(truth.Y), "3");
    const mpq_class ulp = Power_Of_Two(2 - Significand_Digits<TypeParam>);
    EXPECT_EQ(truth.Formula_1.X_Error.Absolute, ulp);
    EXPECT_EQ(truth.Formula_1.X_Error.Ulps, 1.0);
    EXPECT_EQ(truth.Formula_1.Y_Error.Absolute, ulp);
    EXPECT_EQ(truth.Formula_1.Y_Error.Ulps, 1.0);
    Expect_Exact(truth.Formula_2.X_Error, false);
    EXPECT_EQ(truth.Formula_2.Y_Error.Absolute, ulp);
    EXPECT_EQ(truth.Formula_2.Y_Error.Ulps, 1.0);
    EXPECT_EQ(truth.Nearer_X, 2);
    EXPECT_EQ(truth.Nearer_Y, 0);
    EXPECT_EQ(truth.Larger_Error.Absolute, ulp);
    EXPECT_EQ(truth.Larger_Error.Ulps, 1.0);
}

// y = x and y = 4x + 1 meet at (-1/3, -1/3). Both formulas give the same rounded -1/3, so their
// deviation is 0 while each is a third of an ulp off the truth.
TYPED_TEST(Truth, BothFormulasShareAnError)
{
    const cPair_Case<TypeParam> pair =
        Computed_Pair(Computed_Line<TypeParam>(0, 0, 1, 1), Computed_Line<TypeParam>(0, 1, 1, 5));
    ASSERT_EQ(pair.Xa, pair.Xb);
    ASSERT_EQ(pair.Ya, pair.Yb);
    const cPair_Truth truth = Pair_Truth(pair);
    EXPECT_EQ(Rational_Text(truth.X), "-1/3");
    EXPECT_EQ(Rational_Text(truth.Y), "-1/3");
    // -1/3 is in [2^-2, 2^-1): the ulp is 2^(-2-digits+1), and the rounded third is off by a
    // third of it.
    const mpq_class shared = Power_Of_Two(-1 - Significand_Digits<TypeParam>) / 3;
    for (const cFormula_Truth* formula : {&truth.Formula_1, &truth.Formula_2}) {
        for (const cError* error : {&formula->X_Error, &formula->Y_Error}) {
            EXPECT_EQ(error->Absolute, shared);
            EXPECT_EQ(error->Ulps, 1.0 / 3.0);
        }
    }
    EXPECT_EQ(truth.Nearer_X, 0);
    EXPECT_EQ(truth.Nearer_Y, 0);
    EXPECT_EQ(truth.Larger_Error.Absolute, shared);
}

// Coordinates that are not whole, or too large for 64-bit integers, are exact all the same.
TEST(Truth, LinesThroughAnyFinitePoints)
{
    const cExact_Line halves = Exact_Line(0.5L, 0.0L, 1.5L, 1.0L);
    EXPECT_EQ(halves.K, 1);
    EXPECT_EQ(halves.B, mpq_class(-1, 2));
    const cExact_Line large = Exact_Line(0.0, 0x1p70, 0x1p64, 0.0);
    EXPECT_EQ(large.K, -64);
    EXPECT_EQ(large.B, Power_Of_Two(70));
}

TEST(Truth, VerticalAndParallelLinesAreRefused)
{
    EXPECT_THROW(Exact_Line(5.0L, 0.0L, 5.0L, 1.0L), std::domain_error);
    EXPECT_THROW(Exact_Line(0.5, 0.0, 0.5, 1.0), std::domain_error);
    const cExact_Line line_1 = Exact_Line(0.0, 0.0, 2.0, 1.0);
    const cExact_Line line_2 = Exact_Line(0.0, 3.0, 4.0, 5.0);
    EXPECT_THROW(Exact_Intersection(line_1, line_2), std::domain_error);
}

// The check values are the line record's: over a band of grid lines, the largest of the four
// deviations from their coordinates is the line record's measured worst.
TYPED_TEST(Truth, CheckValuesAreTheLineRecordsChecks)
{
    cRecording_Services services;
    const TypeParam step = 2160000;
    for (int x1 = 50; x1 < 60; ++x1) {
        for (int y1 = 0; y1 < 60; y1 += 7) {
            for (int x2 = 0; x2 < 60; x2 += 3) {
                for (int y2 = 0; y2 < 60; y2 += 5) {
                    cLine_Of<TypeParam> line(x1 * step, y1 * step, x2 * step, y2 * step);
                    if (line.X2 == line.X1) {
                        line.X2 += 1;
                    }
                    if (line.Y2 == line.Y1) {
                        line.Y2 += 1;
                    }
                    line.Report = false;
                    line.Calc_K_B(true);
                    const cLine_Case<TypeParam> computed{line.X1, line.Y1, line.X2,
                                                         line.Y2, line.K,  line.B};
                    const std::array<TypeParam, 4> checks = Check_Values(computed);
                    const TypeParam coordinates[] = {line.X1, line.Y1, line.X2, line.Y2};
                    TypeParam worst = 0;
                    for (int i = 0; i < 4; ++i) {
                        worst = std::max(worst, std::fabs(coordinates[i] - checks[i]));
                    }
                    ASSERT_EQ(worst, line.Deviation_Max)
                        << x1 << " " << y1 << " " << x2 << " " << y2;
                }
            }
        }
    }
    EXPECT_TRUE(services.Messages().empty());
}

} // namespace
