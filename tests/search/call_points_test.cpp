// A call's points as the fast engine takes them from the grid, against the pass as the frame
// lists it, and the exact-line identity that identical lines are checked with.

#include "search/call_points.h"
#include "search/fast_lines.h"
#include "search/thread_deviation_lines.h"
#include "support/worker.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace core;
using namespace search;

namespace {

// Every point of a generated pass, by index and in order, in both precisions' places, is the
// frame's: X1 on the grid (X2 nudged from X1 upward), at its ends and off the grid (no nudge).
TEST(CallPoints, PassIsTheFramesListOfIt)
{
    struct cCase {
        cGrid Grid;
        long double X1;
    };
    const cCase cases[] = {{{8, 16200000}, 0.0L},
                           {{8, 16200000}, 7.0L * 16200000},
                           {{60, D}, 29.0L * Dl},
                           {{7, 268435455}, 5.0L},
                           {{3, 2}, 1.0L}};
    for (const cCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Grid.Values) + " x " + std::to_string(c.Grid.Step) + " at " +
                     std::to_string(static_cast<double>(c.X1)));
        std::vector<cLine_Point> listed;
        Line1_Points_Of_Pass(c.Grid, c.X1, listed);
        const cCall_Points pass(c.Grid, c.X1);
        ASSERT_EQ(pass.Size(), listed.size());
        size_t visited = 0;
        pass.Visit_All<double>([&](size_t p, const cLine_Of<double>& line) {
            EXPECT_EQ(p, visited++);
            EXPECT_EQ(line.Points(), listed[p]) << p;
        });
        EXPECT_EQ(visited, listed.size());
        for (size_t p = 0; p < listed.size(); p += 1 + p / 7) {
            ASSERT_EQ(pass.At(p), listed[p]) << p;
            const fast_lines::cWhole_Line whole = pass.Whole_At(p);
            EXPECT_EQ(static_cast<long double>(whole.X2), listed[p].X2) << p;
            EXPECT_EQ(static_cast<long double>(whole.Y1), listed[p].Y1) << p;
        }
    }
}

TEST(CallPoints, ExactLineIdentity)
{
    struct cCase {
        fast_lines::cWhole_Line A, B;
        bool Same;
        const char* Name;
    };
    const cCase cases[] = {
        {{0, 0, 2, 4}, {0, 0, 3, 6}, true, "one ray, other second points"},
        {{4, 8, 3, 6}, {0, 0, 5, 10}, true, "other first point"},
        {{2, 5, 0, 5}, {2, 5, 9, 5}, true, "horizontal, second points on both sides"},
        {{0, 0, 2, 4}, {0, 1, 2, 5}, false, "parallel"},
        {{0, 0, 2, 4}, {0, 0, 2, 5}, false, "one first point, other slopes"},
        {{0, 2147483647, 2147483649, 0},
         {1, 2147483646, 2147483649, 1},
         false,
         "near 2^31, slopes 1 - 2^-31 apart"},
        {{0, 2147483648, 2147483648, 0},
         {1, 2147483647, 2147483647, 1},
         true,
         "near 2^31, one line"},
    };
    for (const cCase& c : cases) {
        EXPECT_EQ(fast_lines::Same_Exact_Line(c.A, c.B), c.Same) << c.Name;
        EXPECT_EQ(fast_lines::Same_Exact_Line(c.B, c.A), c.Same) << c.Name;
    }
}

} // namespace
