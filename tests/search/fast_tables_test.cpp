// The fast engine's tables: the count of kept lines and the memory estimate, against the tables
// themselves.

#include "core/line.h"
#include "search/fast_intersections.h"
#include "search/fast_lines.h"
#include "search/pass_lines.h"
#include "search/shared_state.h"
#include "support/worker.h"

#include <gtest/gtest.h>
#include <string>

using namespace core;
using namespace search;

namespace {

// The fast engine's count of kept lines (read before the tables are built, for the memory
// estimate) against the lines themselves, with the X nudge and without it (X1 off the grid).
TEST(FastTables, KeptLinesCountedWithoutBuilding)
{
    struct cCase {
        cGrid Grid;
        uint32_t Begin;
        uint32_t End;
    };
    const cCase cases[] = {{{8, 16200000}, 0, 129600000},
                           {{10, 1000}, 3000, 5000},
                           {{7, 268435455}, 5, 1000000000},
                           {{60, 2160000}, 59 * D, 60 * D}};
    for (const cCase& c : cases) {
        uint64_t kept = 0;
        Visit_Range_Lines<long double>(c.Grid, c.Begin, c.End,
                                       [&](uint64_t, cLine_Of<long double>& line) {
                                           line.Calc_K_B(false);
                                           kept += __builtin_fabsl(line.K) > 0.5L ? 1 : 0;
                                           return true;
                                       });
        EXPECT_EQ(fast_lines::Count_Kept_Lines(c.Grid, c.Begin, c.End), kept)
            << c.Grid.Values << " x " << c.Grid.Step << " from " << c.Begin;
    }
}

// The estimate of a worker's table memory bounds what the tables take once built, with the
// analysis's tables too when it is on.
TEST(FastTables, MemoryEstimateBoundsTheTables)
{
    cTest_Run run;
    // The analysis's tables are the same for both precisions.
    const std::pair<cPrecision, bool> cases[] = {{cPrecision::Extended_64, false},
                                                 {cPrecision::Double_53, false},
                                                 {cPrecision::Extended_64, true}};
    for (const auto& [precision, analysis] : cases) {
        SCOPED_TRACE(std::string(analysis ? "analysis, " : "") +
                     std::to_string(static_cast<int>(precision)) + " bits");
        const cQuestion question{precision, cGrid{}};
        auto worker = Make_Worker(run.State, question, cMode::Intersections, 7 * D, 9 * D,
                                  cIntersection_Engine::Fast);
        if (analysis) {
            worker->Start_Analysis();
        }
        cFast_Intersections engine(question, 7 * D, 9 * D, run.State);
        const cLine_Point point{7.0L * D, 0.0L, 1.0L, 0.0L};
        EXPECT_TRUE(engine.Sweep(*worker, {&point, 1}));
        const uint64_t estimate =
            Fast_Intersections_Bytes(question.Grid, 7 * D, 9 * D, analysis, false, precision);
        EXPECT_GE(estimate, engine.Memory_Bytes());
        // Not vacuous: within a small factor of the tables.
        EXPECT_LT(estimate, 8 * engine.Memory_Bytes() + (uint64_t{64} << 20));
    }
    // The analysis's count of copies, beside the tables, is counted.
    EXPECT_GT(Fast_Intersections_Bytes(cGrid{}, 7 * D, 9 * D, true),
              Fast_Intersections_Bytes(cGrid{}, 7 * D, 9 * D));
}

} // namespace
