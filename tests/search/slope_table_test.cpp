// The slopes shared by the lines of a range against each line's own K and B.

#include "core/line.h"
#include "search/call_points.h"
#include "search/fast_lines.h"
#include "search/pass_lines.h"
#include "search/slope_table.h"

#include <algorithm>
#include <array>
#include <bit>
#include <gtest/gtest.h>
#include <vector>

using namespace core;
using namespace search;

namespace {

// The value's bits (an extended value's 10 significant bytes of its 16).
template <class Real> bool Same_Bits(Real a, Real b)
{
    if constexpr (sizeof(Real) == sizeof(double)) {
        return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
    } else {
        using cBytes = std::array<unsigned char, sizeof(Real)>;
        const cBytes x = std::bit_cast<cBytes>(a);
        const cBytes y = std::bit_cast<cBytes>(b);
        return std::equal(x.begin(), x.begin() + 10, y.begin());
    }
}

// Every line's K and B from the table are those of its own computation, bit for bit (signed
// zeros included), the kept ones are the ones the slope test keeps, and the counts by slope add
// up to the kept lines, with the X nudge and without it (X1 off the grid).
template <class Real> void Check_Table()
{
    struct cCase {
        cGrid Grid;
        uint32_t Begin;
        uint32_t End;
    };
    const cCase cases[] = {
        {{8, 16200000}, 0, 129600000}, {{7, 268435455}, 5, 1000000000}, {{10, 1000}, 3000, 5000}};
    for (const cCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.Grid.Values << " x " << c.Grid.Step << " from " << c.Begin);
        std::vector<cCall_Points> passes;
        const long double step = static_cast<long double>(c.Grid.Step);
        for (long double x1 = c.Begin; x1 < static_cast<long double>(c.End); x1 = x1 + step) {
            passes.emplace_back(c.Grid, x1);
        }
        const cSlope_Table<Real> slopes(c.Grid, passes, [](Real) { return 7u; });
        uint64_t kept = 0;
        uint64_t lines = 0;
        Visit_Range_Lines<Real>(c.Grid, c.Begin, c.End, [&](uint64_t index, cLine_Of<Real>& line) {
            line.Calc_K_B(false);
            Real k;
            Real b;
            slopes.K_B(index, k, b);
            EXPECT_TRUE(Same_Bits(k, line.K)) << index;
            EXPECT_TRUE(Same_Bits(b, line.B)) << index;
            const bool is_kept = __builtin_fabsl(line.K) > 0.5L;
            EXPECT_EQ(slopes.Of(index).Bucket, is_kept ? 7u : cSlope_Table<Real>::Skipped);
            kept += is_kept ? 1 : 0;
            ++lines;
            return !testing::Test::HasFailure();
        });
        EXPECT_EQ(slopes.Lines(), lines);
        uint64_t counted = 0;
        slopes.Visit_Slopes([&](const typename cSlope_Table<Real>::cSlope& slope, uint32_t n) {
            counted += slope.Bucket == 7u ? n : 0;
        });
        EXPECT_EQ(counted, kept);
    }
}

TEST(SlopeTable, MatchesEachLinesOwnSlopeExtended)
{
    Check_Table<long double>();
}

TEST(SlopeTable, MatchesEachLinesOwnSlopeDouble)
{
    Check_Table<double>();
}

} // namespace
