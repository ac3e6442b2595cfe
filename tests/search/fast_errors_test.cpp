// The fast engine of an error measure against the reference pair step, worker by worker, and the
// audit of its bound: no evaluated pair's true error exceeds it, and it is sharp enough to prune.
#include "core/exact_error.h"
#include "core/line.h"
#include "search/fast_errors.h"
#include "search/intersection.h"
#include "search/pass_lines.h"
#include "support/fpu_mode.h"
#include "support/worker.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace core;
using namespace search;

namespace {

std::string Name_Of(cPrecision precision, cMeasure measure)
{
    std::ostringstream name;
    name << (precision == cPrecision::Double_53 ? "53" : "64") << " bits, formula "
         << int{Measured_Formula(measure)};
    return name.str();
}

// A positive double as an exact error, so that an exact error compares with it exactly.
cExact_Error As_Exact(double value)
{
    const cSignificand parts = Significand_Of(value);
    cExact_Error exact;
    if (parts.S >= 0) {
        exact.Numerator = cWide<4>::From(parts.M).Shifted_Left(parts.S);
    } else {
        exact.Numerator = cWide<4>::From(parts.M);
        exact.Shift = -parts.S;
    }
    return exact;
}

// Ranges of one X1 value on the 12-value grid at the default extent (a partition into 12
// workers): the first, one inside and the last.
TEST(FastErrors, SameRecordAsTheReferenceOnTheTwelveValueGrid)
{
    const cGrid grid{12, 10800000};
    for (cPrecision precision : {cPrecision::Extended_64, cPrecision::Double_53}) {
        for (cMeasure measure : {cMeasure::Error_1, cMeasure::Error_2}) {
            for (uint32_t value : {0u, 5u, 11u}) {
                SCOPED_TRACE(Name_Of(precision, measure) + ", X1 value " + std::to_string(value));
                const uint32_t begin = value * grid.Step;
                const uint32_t end = begin + grid.Step;
                cTest_Run reference_run;
                cWorker_Ptr reference =
                    Make_Worker(reference_run.State, {precision, grid, measure},
                                cMode::Intersections, begin, end, cIntersection_Engine::Reference);
                Run_To_End(*reference);
                cTest_Run fast_run;
                cWorker_Ptr fast =
                    Make_Worker(fast_run.State, {precision, grid, measure}, cMode::Intersections,
                                begin, end, cIntersection_Engine::Fast);
                Run_To_End(*fast);

                const cSweep_Results& want = reference->Results;
                const cSweep_Results& got = fast->Results;
                ASSERT_FALSE(want.Measure_Max.Is_Zero());
                EXPECT_EQ(Compare(got.Measure_Max, want.Measure_Max), 0);
                EXPECT_EQ(got.Values(), want.Values());
                EXPECT_EQ(got.Record_Axis, want.Record_Axis);
                EXPECT_EQ(got.Record_Formula, want.Record_Formula);
                EXPECT_EQ(got.Over_Tolerance, want.Over_Tolerance);
                ASSERT_EQ(got.Top.Entries().size(), 1u);
                EXPECT_EQ(got.Top.Entries()[0].Coordinates, want.Top.Entries()[0].Coordinates);
            }
        }
    }
}

// The highest binade a tally counts.
int Top_Binade(const cDeviation_Tally& tally)
{
    for (int k = cDeviation_Tally::Highest_Binade; k >= cDeviation_Tally::Lowest_Binade; --k) {
        if (tally.Count_Of_Binade(k) != 0) {
            return k;
        }
    }
    return cDeviation_Tally::Lowest_Binade;
}

// Whole ranges of a run whose workers share their calls (a worker with an empty range starts
// first and only helps), with pieces down to one point, with and without the analysis: each
// worker's record is the one the reference finds for its range, and with the analysis so are its
// count over 0.5, its heat map's cells and its counts in the run's tail.
TEST(FastErrors, SharedRangesGiveEachWorkerItsOwnRecord)
{
    const cQuestion questions[] = {
        {cPrecision::Extended_64, {8, 16200000}, cMeasure::Error_1},
        {cPrecision::Double_53, {9, 14400000}, cMeasure::Error_2},
    };
    constexpr uint32_t tail = 3;
    for (const cQuestion& question : questions) {
        for (bool analysis : {false, true}) {
            constexpr uint32_t count = 3;
            SCOPED_TRACE(Name_Of(question.Precision, question.Measure) +
                         (analysis ? ", analysis" : ""));
            std::vector<std::pair<uint32_t, uint32_t>> ranges;
            for (uint32_t d = 0; d < count; ++d) {
                ranges.emplace_back(question.Grid.Values * d / count * question.Grid.Step,
                                    question.Grid.Values * (d + 1) / count * question.Grid.Step);
            }
            cTest_Run reference_run;
            std::vector<cWorker_Ptr> reference;
            int run_top = cDeviation_Tally::Lowest_Binade;
            for (const auto& [begin, end] : ranges) {
                reference.push_back(Make_Worker(reference_run.State, question, cMode::Intersections,
                                                begin, end, cIntersection_Engine::Reference));
                reference.back()->Settings.Analysis = analysis;
                Run_To_End(*reference.back());
                if (analysis) {
                    run_top = std::max(run_top, Top_Binade(*reference.back()->Results.Tally));
                }
            }
            uint64_t helped = 0;
            for (int attempt = 0; attempt < 20 && helped == 0; ++attempt) {
                cTest_Run run;
                run.State.Call_Board.Set_Piece_Floor(1);
                run.State.Call_Board.Set_Processors(64);
                std::vector<cWorker_Ptr> shared;
                for (uint32_t d = 0; d <= count; ++d) {
                    const auto [begin, end] =
                        d < count ? ranges[d] : std::pair<uint32_t, uint32_t>{};
                    shared.push_back(Make_Worker(run.State, question, cMode::Intersections, begin,
                                                 end, cIntersection_Engine::Fast));
                    shared.back()->Settings.Analysis = analysis;
                    shared.back()->Settings.Analysis_Tail = tail;
                }
                Run_Sharing(shared);
                for (uint32_t d = 0; d < count; ++d) {
                    const cSweep_Results& got = shared[d]->Results;
                    const cSweep_Results& want = reference[d]->Results;
                    EXPECT_EQ(Compare(got.Measure_Max, want.Measure_Max), 0) << "worker " << d;
                    EXPECT_EQ(got.Values(), want.Values()) << "worker " << d;
                    EXPECT_EQ(got.Record_Axis, want.Record_Axis) << "worker " << d;
                    if (!analysis) {
                        continue;
                    }
                    EXPECT_EQ(got.Tally->Over_Tolerance, want.Tally->Over_Tolerance)
                        << "worker " << d;
                    EXPECT_EQ(got.Heat_Worst, want.Heat_Worst) << "worker " << d;
                    for (int k = run_top; k >= run_top - static_cast<int>(tail); --k) {
                        EXPECT_EQ(got.Tally->Count_Of_Binade(k), want.Tally->Count_Of_Binade(k))
                            << "worker " << d << ", binade " << k;
                    }
                }
                helped = run.State.Call_Board.Groups_Helped();
            }
            EXPECT_GT(helped, 0u);
        }
    }
}

// On a thread whose x87 unit rounds to 53 bits the bounds do not hold: the fast engine evaluates
// every pair and agrees with the reference in that mode.
TEST(FastErrors, OtherFpuModeFallsBackToEveryPair)
{
    const cGrid grid{12, 10800000};
    std::thread other_mode([&] {
        const cFpu_Mode double_precision(X87_53_Bit_Significand);
        std::vector<cLine_Point> points;
        Line1_Points_Of_Pass(grid, 0.0L, points);
        cTest_Run run;
        const cQuestion question{cPrecision::Extended_64, grid, cMeasure::Error_1};
        cWorker_Ptr fast = Make_Worker(run.State, question, cMode::Intersections, 0, grid.Step,
                                       cIntersection_Engine::Fast);
        cWorker_Ptr reference = Make_Worker(run.State, question, cMode::Intersections, 0, grid.Step,
                                            cIntersection_Engine::Reference);
        for (cThread_Deviation_Lines* worker : {fast.get(), reference.get()}) {
            worker->Reset_Top();
            EXPECT_TRUE(worker->Sweep_Intersections(points));
        }
        EXPECT_FALSE(reference->Results.Measure_Max.Is_Zero());
        EXPECT_EQ(Compare(fast->Results.Measure_Max, reference->Results.Measure_Max), 0);
        EXPECT_EQ(fast->Results.Values(), reference->Results.Values());
    });
    other_mode.join();
}

// A cancel stops the fast engine's call, which reports it.
TEST(FastErrors, CancelStopsTheCall)
{
    const cGrid grid{12, 10800000};
    cTest_Run run;
    cWorker_Ptr worker =
        Make_Worker(run.State, {cPrecision::Extended_64, grid, cMeasure::Error_1},
                    cMode::Intersections, 0, grid.Step, cIntersection_Engine::Fast);
    worker->Reset_Top();
    std::vector<cLine_Point> points;
    Line1_Points_Of_Pass(grid, 0.0L, points);
    run.Cancel_Flag.store(1);
    EXPECT_FALSE(worker->Sweep_Intersections(points));
    run.Cancel_Flag.store(0);
    EXPECT_TRUE(worker->Sweep_Intersections(points));
    EXPECT_FALSE(worker->Results.Measure_Max.Is_Zero());
}

// Every pair of a range that passes the slope tests: its measured formula's true errors of X and
// Y against the engine's bounds of the pair and of its block. They must hold for each; and the
// pair's must prune: most pairs' bounds lie below the range's worst error, and the bound stays
// within a modest factor of the true error (its median ratio).
template <class Real> void Audit(const cGrid& grid, uint32_t begin, uint32_t end, cMeasure measure)
{
    std::vector<cLine_Point> lines;
    Visit_Range_Lines<long double>(grid, begin, end, [&](uint64_t, const cLine& line) {
        lines.push_back(line.Points());
        return true;
    });
    const cPrecision precision =
        sizeof(Real) == sizeof(double) ? cPrecision::Double_53 : cPrecision::Extended_64;
    cTest_Run run;
    const cFast_Errors engine({precision, grid, measure}, begin, end, run.State);
    const bool second = measure == cMeasure::Error_2;
    auto computed = [](const cLine_Point& p) {
        cLine_Of<Real> line(static_cast<Real>(p.X1), static_cast<Real>(p.Y1),
                            static_cast<Real>(p.X2), static_cast<Real>(p.Y2));
        line.Calc_K_B(false);
        return line;
    };
    auto integers = [](const cLine_Point& p) {
        return Line_Integers(static_cast<int64_t>(p.X1), static_cast<int64_t>(p.Y1),
                             static_cast<int64_t>(p.X2), static_cast<int64_t>(p.Y2));
    };
    struct cAudited {
        cExact_Error Error; // the larger of X and Y
        double Bound;
    };
    std::vector<cAudited> audited;
    uint64_t over = 0;
    for (size_t i = 0; i < lines.size(); i += 3) {
        const cLine_Of<Real> line1 = computed(lines[i]);
        for (const cLine_Point& point2 : lines) {
            const cLine_Of<Real> line2 = computed(point2);
            if (!(Abs_Of(static_cast<Real>(line1.K - line2.K)) > 0.5 && Abs_Of(line2.K) > 0.5)) {
                continue;
            }
            const cIntersection_Of<Real> at = Intersect(line1.K, line1.B, line2.K, line2.B);
            cExact_Point_Integers exact;
            ASSERT_TRUE(Intersection_Integers(integers(lines[i]), integers(point2), exact));
            const cExact_Error error_x = Error_Of(second ? at.Xb : at.Xa, exact.P_X, exact.Q);
            const cExact_Error error_y = Error_Of(second ? at.Yb : at.Ya, exact.P_Y, exact.Q);
            const cFast_Errors::cAxis_Bounds pair = engine.Pair_Bounds(lines[i], point2);
            const cFast_Errors::cAxis_Bounds block = engine.Block_Bounds(lines[i], point2);
            for (const cFast_Errors::cAxis_Bounds& bounds : {pair, block}) {
                over += uint64_t{Compare(error_x, As_Exact(bounds.X)) > 0} +
                        uint64_t{Compare(error_y, As_Exact(bounds.Y)) > 0};
            }
            audited.push_back(
                {Compare(error_y, error_x) > 0 ? error_y : error_x, std::max(pair.X, pair.Y)});
        }
    }
    EXPECT_EQ(over, 0u);
    ASSERT_FALSE(audited.empty());
    const cExact_Error worst =
        std::max_element(audited.begin(), audited.end(), [](const cAudited& a, const cAudited& b) {
            return Compare(a.Error, b.Error) < 0;
        })->Error;
    const cExact_Error* worst_ptr = &worst;
    const auto pruned = std::count_if(audited.begin(), audited.end(), [&](const cAudited& a) {
        return Compare(As_Exact(a.Bound), *worst_ptr) < 0;
    });
    EXPECT_GT(static_cast<double>(pruned), 0.75 * static_cast<double>(audited.size()));
    std::vector<double> ratios;
    for (const cAudited& a : audited) {
        if (!a.Error.Is_Zero()) {
            ratios.push_back(a.Bound / static_cast<double>(Nearest_Of<Real>(a.Error)));
        }
    }
    std::nth_element(ratios.begin(), ratios.begin() + static_cast<ptrdiff_t>(ratios.size() / 2),
                     ratios.end());
    EXPECT_LT(ratios[ratios.size() / 2], 100.0);
}

TEST(FastErrors, BoundHoldsForEveryPairAndPrunes)
{
    struct cCase {
        const char* Name;
        cGrid Grid;
        uint32_t X1_Value;
    };
    for (const cCase& c : {cCase{"6 values, default extent", {6, 21600000}, 1},
                           cCase{"7 values near 2^31", {7, 306783378}, 6}}) {
        for (cMeasure measure : {cMeasure::Error_1, cMeasure::Error_2}) {
            const uint32_t begin = c.Grid.Step * c.X1_Value;
            SCOPED_TRACE(c.Name);
            {
                SCOPED_TRACE(Name_Of(cPrecision::Extended_64, measure));
                Audit<long double>(c.Grid, begin, begin + c.Grid.Step, measure);
            }
            SCOPED_TRACE(Name_Of(cPrecision::Double_53, measure));
            Audit<double>(c.Grid, begin, begin + c.Grid.Step, measure);
        }
    }
}

} // namespace
