// The error measures' bounds take each line's own K and B errors as exact values rounded up:
// checked against GMP's rationals (K* = (Y1 - Y2) / (X1 - X2), B* = (X1 Y2 - X2 Y1) / (X1 - X2))
// for every line of small grids, both precisions. A value below the exact error breaks every bound
// built on it; one far above it prunes nothing.
#include "exact/rational.h"
#include "search/fast_error_bounds.h"
#include "search/pass_lines.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

using namespace core;
using namespace search;
using namespace exact;

namespace {

// The error bound is the exact error's truncation to a double, moved one double up: never below the
// error and within 2^-52 of it (0 for an exact value).
void Expect_Rounded_Up(double bound, const mpq_class& error, const char* what)
{
    if (error == 0) {
        EXPECT_EQ(bound, 0.0) << what;
        return;
    }
    const mpq_class exact_bound = Exact_Value(bound);
    EXPECT_GE(exact_bound, error) << what;
    EXPECT_LE(exact_bound, error * (1 + mpq_class(1, mpz_class(1) << 51))) << what;
}

template <class Real> void Check_Grid(const cGrid& grid, uint32_t begin, uint32_t end)
{
    uint64_t exact_lines = 0;
    uint64_t lines = 0;
    Visit_Range_Lines<long double>(grid, begin, end, [&](uint64_t, const cLine& line) {
        const cLine_Point p = line.Points();
        const fast_error_bounds::cComputed_Line<Real> computed =
            fast_error_bounds::Computed(static_cast<Real>(p.X1), static_cast<Real>(p.Y1),
                                        static_cast<Real>(p.X2), static_cast<Real>(p.Y2));
        const mpq_class x1(static_cast<double>(p.X1));
        const mpq_class y1(static_cast<double>(p.Y1));
        const mpq_class x2(static_cast<double>(p.X2));
        const mpq_class y2(static_cast<double>(p.Y2));
        const mpq_class k_star = (y1 - y2) / (x1 - x2);
        const mpq_class b_star = (x1 * y2 - x2 * y1) / (x1 - x2);
        const mpq_class k_error = abs(Exact_Value(computed.K) - k_star);
        const mpq_class b_error = abs(Exact_Value(computed.B) - b_star);
        Expect_Rounded_Up(computed.K_Error, k_error, "K");
        Expect_Rounded_Up(computed.B_Error, b_error, "B");
        exact_lines += uint64_t{k_error == 0 && b_error == 0};
        ++lines;
        return !::testing::Test::HasFailure();
    });
    // Both kinds occur: lines whose K and B are exact and lines whose are not.
    EXPECT_GT(exact_lines, 0u);
    EXPECT_LT(exact_lines, lines);
}

TEST(LineErrors, BoundsAreTheExactErrorsRoundedUp)
{
    struct cCase {
        const char* Name;
        cGrid Grid;
        uint32_t X1_Value;
    };
    for (const cCase& c : {cCase{"6 values, default extent", {6, 21600000}, 2},
                           cCase{"7 values near 2^31", {7, 306783378}, 6}}) {
        const uint32_t begin = c.Grid.Step * c.X1_Value;
        SCOPED_TRACE(c.Name);
        {
            SCOPED_TRACE("64 bits");
            Check_Grid<long double>(c.Grid, begin, begin + c.Grid.Step);
        }
        SCOPED_TRACE("53 bits");
        Check_Grid<double>(c.Grid, begin, begin + c.Grid.Step);
    }
}

} // namespace
