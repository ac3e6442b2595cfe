#include "platform/fpu.h"
#include "search/fast_bounds.h"
#include "search/fast_intersections.h"
#include "search/fast_lines.h"
#include "search/intersection.h"
#include "search/shared_state.h"
#include "search/thread_deviation_lines.h"
#include "support/fpu_mode.h"
#include "support/pair_records.h"
#include "support/recording_services.h"
#include "support/same_bits.h"
#include "support/worker.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace search;

namespace {

// The line-1 points of the X1 pass at x1, in sweep order, as the frame builds them.
std::vector<cLine_Point> Pass_Points(long double x1)
{
    std::vector<cLine_Point> points;
    Line1_Points_Of_Pass(cGrid{}, x1, points);
    return points;
}

std::vector<cLine_Point> Every(const std::vector<cLine_Point>& points, size_t first, size_t stride)
{
    std::vector<cLine_Point> chosen;
    for (size_t i = first; i < points.size(); i += stride) {
        chosen.push_back(points[i]);
    }
    return chosen;
}

// The intersection of the two recorded lines, computed afresh.
cIntersection Recorded_Intersection(const cThread_Deviation_Lines& worker)
{
    cLine line1(worker.Results.Line1.X1, worker.Results.Line1.Y1, worker.Results.Line1.X2,
                worker.Results.Line1.Y2);
    cLine line2(worker.Results.Line2.X1, worker.Results.Line2.Y1, worker.Results.Line2.X2,
                worker.Results.Line2.Y2);
    line1.Calc_K_B(false);
    line2.Calc_K_B(false);
    return Intersect(line1.K, line1.B, line2.K, line2.B);
}

class FastIntersections : public ::testing::Test {
protected:
    // An intersections worker of the test's run.
    cWorker_Ptr Make_Worker(cIntersection_Engine engine, uint32_t begin, uint32_t end)
    {
        return ::Make_Worker(Run.State, cMode::Intersections, begin, end, engine);
    }

    // Both engines over the same points of the same range; the results and the reports must be
    // the same to the last bit. Returns the fast worker for further checks.
    cWorker_Ptr Compare_Engines(uint32_t begin, uint32_t end,
                                const std::vector<cLine_Point>& points)
    {
        const size_t earlier = Services.Messages().size();
        auto reference = Make_Worker(cIntersection_Engine::Reference, begin, end);
        EXPECT_TRUE(reference->Sweep_Intersections(points));
        std::vector<cMessage> reference_messages = Services.Messages();
        reference_messages.erase(reference_messages.begin(),
                                 reference_messages.begin() + static_cast<std::ptrdiff_t>(earlier));

        cRecording_Services fast_services;
        auto fast = Make_Worker(cIntersection_Engine::Fast, begin, end);
        EXPECT_TRUE(fast->Sweep_Intersections(points));
        Expect_Same_Record(*fast, *reference);
        const std::vector<cMessage> fast_messages = fast_services.Messages();
        EXPECT_EQ(fast_messages.size(), reference_messages.size());
        // On the default question every report is counted.
        EXPECT_EQ(fast->Results.Over_Tolerance_Count, reference->Results.Over_Tolerance_Count);
        EXPECT_EQ(fast->Results.Over_Tolerance_Count, fast_messages.size());
        for (size_t i = 0; i < std::min(fast_messages.size(), reference_messages.size()); ++i) {
            EXPECT_EQ(fast_messages[i].Text, reference_messages[i].Text) << "report " << i;
            EXPECT_EQ(fast_messages[i].Caption, reference_messages[i].Caption) << "report " << i;
        }
        EXPECT_LE(fast->Progress.Percent_Inner.load(), 99u);
        return fast;
    }

    cRecording_Services Services;
    cTest_Run Run;
};

TEST_F(FastIntersections, MatchesReferenceAtSmallX1)
{
    const std::vector<cLine_Point> pass = Pass_Points(0.0L);
    {
        // Horizontal line 1 (0,0)-(1,0) first, then the first pair with a nonzero deviation.
        SCOPED_TRACE("first points of X1 = 0");
        auto fast =
            Compare_Engines(0, D, std::vector<cLine_Point>(pass.begin(), pass.begin() + 24));
        EXPECT_GT(fast->Results.Deviation_Max, 0.0L);
    }
    {
        SCOPED_TRACE("sampled X1 = 0 with its worst point");
        std::vector<cLine_Point> points = Every(pass, 1777, 15013);
        points.push_back({0.0L, 2.0L * Dl, 2.0L * Dl + 1.0L, 37.0L * Dl});
        Compare_Engines(0, D, points);
    }
    EXPECT_TRUE(Services.Messages().empty());
}

TEST_F(FastIntersections, MatchesReferenceAtLargeX1)
{
    // Nudged lines 1 of the last X1 (X2 = X1 + 1: slopes near 10^8, intercepts near 10^16)
    // against two X1 values of lines 2.
    const std::vector<cLine_Point> pass59 = Pass_Points(59.0L * Dl);
    std::vector<cLine_Point> steep = Every(pass59, size_t{59} * 60, size_t{3600} * 11 + 13);
    for (const cLine_Point& p : Every(pass59, size_t{59} * 60 + 5, size_t{3600} * 13)) {
        steep.push_back(p);
    }
    {
        SCOPED_TRACE("two X1 values at the end of the axis, steep lines 1");
        auto fast = Compare_Engines(58 * D, 60 * D, steep);
        EXPECT_GT(fast->Results.Deviation_Max, 0.01L);
    }
    EXPECT_TRUE(Services.Messages().empty());
}

TEST_F(FastIntersections, MatchesReferenceInTheMiddleAndOverThreeValues)
{
    {
        SCOPED_TRACE("middle of the axis");
        Compare_Engines(30 * D, 31 * D, Every(Pass_Points(30.0L * Dl), 311, 27011));
    }
    {
        SCOPED_TRACE("a range of three values");
        Compare_Engines(20 * D, 23 * D, Every(Pass_Points(21.0L * Dl), 4242, 54001));
    }
    EXPECT_TRUE(Services.Messages().empty());
}

TEST_F(FastIntersections, RecordBranchesMatchReference)
{
    // X1 = 0, line 1 (0, 0)-(33 D + 1, 14 D): its worst event is an X deviation (Xa, Ya kept).
    {
        SCOPED_TRACE("record set by the X deviation");
        auto fast = Compare_Engines(0, D, {{0.0L, 0.0L, 33.0L * Dl + 1.0L, 14.0L * Dl}});
        const cIntersection at = Recorded_Intersection(*fast);
        EXPECT_GT(__builtin_fabsl(at.Xa - at.Xb), __builtin_fabsl(at.Ya - at.Yb));
        EXPECT_TRUE(Same_Bits(fast->Results.X12, at.Xa));
    }
    // X1 = 5 D, line 1 (5 D, 4 D)-(26 D + 1, 32 D): its worst pair has equal X and Y deviations;
    // the Y one is not strictly greater, so Xa, Ya stay.
    {
        SCOPED_TRACE("tie of X and Y in one pair");
        auto fast =
            Compare_Engines(5 * D, 6 * D, {{5.0L * Dl, 4.0L * Dl, 26.0L * Dl + 1.0L, 32.0L * Dl}});
        const cIntersection at = Recorded_Intersection(*fast);
        EXPECT_EQ(__builtin_fabsl(at.Xa - at.Xb), __builtin_fabsl(at.Ya - at.Yb));
        EXPECT_TRUE(Same_Bits(fast->Results.X12, at.Xa));
        EXPECT_TRUE(Same_Bits(fast->Results.Y12, at.Ya));
    }
    // Two different point pairs on one line (K = -1, B = 2 D): identical lines 1, the first in
    // sweep order keeps the record; the same line later again changes nothing.
    {
        SCOPED_TRACE("tie between identical lines 1");
        const cLine_Point a{2.0L * Dl, 0.0L, Dl, Dl};
        const cLine_Point b{2.0L * Dl, 0.0L, 0.0L, 2.0L * Dl};
        auto fast = Compare_Engines(2 * D, 3 * D, {a, b, a});
        EXPECT_EQ(fast->Results.Line1.X2, Dl);
        auto fast_b = Compare_Engines(2 * D, 3 * D, {b, a});
        EXPECT_EQ(fast_b->Results.Line1.X2, 0.0L);
        EXPECT_TRUE(Same_Bits(fast->Results.Deviation_Max, fast_b->Results.Deviation_Max));
    }
}

TEST_F(FastIntersections, RecordCarriesOverFromEarlierCalls)
{
    // Each call follows the earlier ones in sweep order: a later equal deviation never replaces
    // the record, a larger one does.
    const std::vector<cLine_Point> pass = Pass_Points(3.0L * Dl);
    const std::vector<std::vector<cLine_Point>> calls = {
        Every(pass, 100, 20000), Every(pass, 100, 20000), Every(pass, 3 * 3600 + 7, 19001)};
    auto reference = Make_Worker(cIntersection_Engine::Reference, 3 * D, 4 * D);
    auto fast = Make_Worker(cIntersection_Engine::Fast, 3 * D, 4 * D);
    for (const auto& points : calls) {
        EXPECT_TRUE(reference->Sweep_Intersections(points));
        EXPECT_TRUE(fast->Sweep_Intersections(points));
        Expect_Same_Record(*fast, *reference);
    }
    // The same line through other points in a later call: equal deviations, record unchanged.
    auto reference2 = Make_Worker(cIntersection_Engine::Reference, 2 * D, 3 * D);
    auto fast2 = Make_Worker(cIntersection_Engine::Fast, 2 * D, 3 * D);
    for (const cLine_Point& point :
         {cLine_Point{2.0L * Dl, 0.0L, Dl, Dl}, cLine_Point{2.0L * Dl, 0.0L, 0.0L, 2.0L * Dl}}) {
        const std::vector<cLine_Point> points = {point};
        EXPECT_TRUE(reference2->Sweep_Intersections(points));
        EXPECT_TRUE(fast2->Sweep_Intersections(points));
        Expect_Same_Record(*fast2, *reference2);
    }
    EXPECT_EQ(fast2->Results.Line1.X2, Dl);
}

TEST_F(FastIntersections, OverToleranceReportsComeInSweepOrder)
{
    // Lines 1 with intercepts near 10^18 give thousands of deviations over the tolerance against
    // X1 = 2 D, some pairs with both (X reported first), many against identical lines 2; the
    // second point is the same line as the first, so its reports repeat.
    const cLine_Point huge{0.0L, 3e18L, 2.0L, 3e18L + 5.0L};
    const cLine_Point same_line{0.0L, 3e18L, 4.0L, 3e18L + 10.0L};
    const cLine_Point ordinary{2.0L * Dl, Dl, 40.0L * Dl, 3.0L * Dl};
    auto fast = Compare_Engines(2 * D, 3 * D, {ordinary, huge, same_line});
    EXPECT_EQ(fast->Results.Deviation_Max, Over_Tolerance_Marker);
    EXPECT_GT(Services.Messages().size(), 4000u);
    // A line 1 whose largest bounds lie with pairs over the tolerance: the engine's early probe
    // meets some of them too, and they are still reported once each.
    Compare_Engines(2 * D, 3 * D, {{0.0L, 6e18L, 2.0L, 6e18L + 113.0L}});
}

// Identical K and B are met once only where they are one exact line. Where that check fails
// (forced here for every two lines: the path a failed check takes), every line is kept apart,
// and the record, the reports of identical pairs and the analysis's weighted counts are still
// the reference's.
TEST_F(FastIntersections, LinesKeptApartGiveTheReferenceResults)
{
    const auto never_one_line = [](const fast_lines::cWhole_Line&, const fast_lines::cWhole_Line&) {
        return false;
    };
    {
        SCOPED_TRACE("reports of identical pairs");
        // Of this line 1's reports, about 200 are against lines 2 with identical copies; the
        // second point is the same line 1.
        const std::vector<cLine_Point> points = {{0.0L, 3e18L, 7.0L, 3e18L + 113.0L},
                                                 {0.0L, 3e18L, 14.0L, 3e18L + 226.0L},
                                                 {2.0L * Dl, Dl, 40.0L * Dl, 3.0L * Dl}};
        auto reference = Make_Worker(cIntersection_Engine::Reference, 2 * D, 3 * D);
        EXPECT_TRUE(reference->Sweep_Intersections(points));
        const std::vector<cMessage> reference_messages = Services.Messages();
        cRecording_Services fast_services;
        auto fast = Make_Worker(cIntersection_Engine::Fast, 2 * D, 3 * D);
        cFast_Intersections engine(Default_Question, 2 * D, 3 * D, Run.State);
        engine.Use_Line_Identity(never_one_line);
        EXPECT_TRUE(engine.Sweep(*fast, points));
        Expect_Same_Record(*fast, *reference);
        EXPECT_EQ(fast->Results.Over_Tolerance_Count, reference->Results.Over_Tolerance_Count);
        ASSERT_EQ(fast_services.Messages().size(), reference_messages.size());
        EXPECT_GT(reference_messages.size(), 2000u);
        // Every kept line is its own candidate.
        EXPECT_EQ(engine.Stats().Candidates, fast_lines::Count_Kept_Lines(cGrid{}, 2 * D, 3 * D));
    }
    {
        SCOPED_TRACE("analysis of a whole pass");
        const cQuestion question{cPrecision::Double_53, {8, 16200000}};
        std::vector<cLine_Point> listed;
        Line1_Points_Of_Pass(question.Grid, 16200000.0L, listed);
        cWorker_Ptr workers[3];
        cFast_Intersections apart(question, 0, 4 * 16200000, Run.State);
        cFast_Intersections once(question, 0, 4 * 16200000, Run.State);
        apart.Use_Line_Identity(never_one_line);
        for (size_t e = 0; e < 3; ++e) {
            workers[e] = ::Make_Worker(Run.State, question, cMode::Intersections, 0, 4 * 16200000,
                                       e == 0 ? cIntersection_Engine::Reference
                                              : cIntersection_Engine::Fast);
            workers[e]->Settings.Analysis_Tail = 20;
            workers[e]->Start_Analysis();
        }
        Run.State.Analysis_Worst_Binade.store(INT32_MIN);
        ASSERT_TRUE(workers[0]->Sweep_Intersections(listed));
        ASSERT_TRUE(apart.Sweep_Pass(*workers[1], 16200000.0L));
        ASSERT_TRUE(once.Sweep_Pass(*workers[2], 16200000.0L));
        EXPECT_GT(apart.Stats().Candidates, once.Stats().Candidates);
        EXPECT_GT(apart.Stats().Points, once.Stats().Points);
        const cDeviation_Tally& reference = *workers[0]->Results.Tally;
        for (size_t e = 1; e < 3; ++e) {
            Expect_Same_Record(*workers[e], *workers[0]);
            const cDeviation_Tally& fast = *workers[e]->Results.Tally;
            int top = cDeviation_Tally::Highest_Binade;
            while (reference.Count_Of_Binade(top) == 0) {
                --top;
            }
            for (int k = top; k >= top - 20; --k) {
                EXPECT_EQ(fast.Count_Of_Binade(k), reference.Count_Of_Binade(k)) << e << " " << k;
            }
            EXPECT_EQ(fast.Over_Tolerance, reference.Over_Tolerance);
            EXPECT_EQ(workers[e]->Results.Heat_Worst, workers[0]->Results.Heat_Worst);
        }
    }
}

TEST_F(FastIntersections, OtherFpuModeFallsBackToEveryPair)
{
    // With a 53-bit significand the deviations are far larger than the bounds allow for; the
    // fast engine then evaluates every pair and still agrees with the reference.
    std::thread other_mode([&] {
        const cFpu_Mode double_precision(X87_53_Bit_Significand);
        Compare_Engines(30 * D, 31 * D,
                        {{30.0L * Dl, Dl, 30.0L * Dl + 1.0L, 59.0L * Dl},
                         {30.0L * Dl, 7.0L * Dl, 3.0L * Dl, 40.0L * Dl}});
    });
    other_mode.join();
}

TEST_F(FastIntersections, CancelStopsTheSweepWithAConsistentRecord)
{
    auto worker = Make_Worker(cIntersection_Engine::Fast, 0, D);
    const std::vector<cLine_Point> pass = Pass_Points(0.0L);

    Run.Cancel_Flag.store(1);
    EXPECT_FALSE(worker->Sweep_Intersections(pass));
    EXPECT_EQ(worker->Results.Deviation_Max, 0.0L);
    EXPECT_EQ(worker->Progress.Percent_Inner.load(), 0u);

    // Cancelled once the inner progress shows 3 %: the sweep stops at its next look at the flag.
    Run.Cancel_Flag.store(0);
    std::atomic<bool> done{false};
    std::vector<uint32_t> seen;
    std::thread watcher([&] {
        while (!done.load()) {
            const uint32_t percent = worker->Progress.Percent_Inner.load(std::memory_order_relaxed);
            if (seen.empty() || seen.back() != percent) {
                seen.push_back(percent);
            }
            if (percent >= 3) {
                Run.Cancel_Flag.store(1);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    const bool finished = worker->Sweep_Intersections(pass);
    done.store(true);
    watcher.join();
    EXPECT_FALSE(finished);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_LE(seen.back(), 99u);
    // The record is a real pair of the sweep, with the deviation that its formula gives.
    ASSERT_GT(worker->Results.Deviation_Max, 0.0L);
    const cIntersection at = Recorded_Intersection(*worker);
    const long double deviation =
        Same_Bits(worker->Results.X12, at.Xa) && Same_Bits(worker->Results.Y12, at.Ya)
            ? __builtin_fabsl(at.Xa - at.Xb)
            : __builtin_fabsl(at.Ya - at.Yb);
    EXPECT_TRUE(Same_Bits(deviation, worker->Results.Deviation_Max));
}

TEST_F(FastIntersections, CancelReachesTheTableBuilding)
{
    // Twenty X1 values: four million lines 2 to build tables from, far longer than the wait.
    auto worker = Make_Worker(cIntersection_Engine::Fast, 0, 20 * D);
    cFast_Intersections engine(Default_Question, 0, 20 * D, Run.State);
    std::thread canceller([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Run.Cancel_Flag.store(1);
    });
    const std::vector<cLine_Point> point = {{0.0L, Dl, 1.0L, 0.0L}};
    EXPECT_FALSE(engine.Sweep(*worker, point));
    canceller.join();
    EXPECT_EQ(engine.Stats().Candidates, 0u);
    EXPECT_EQ(engine.Memory_Bytes(), 0u);
    EXPECT_EQ(worker->Results.Deviation_Max, 0.0L);
}

// The worker as the engine's sink, with a look at the calls that mark the phases of an engine's
// call: Analysis (before the tables are built) and Show_Progress (0 once the call is open, then
// the walk's progress).
class cPhase_Sink final : public cPair_Sink {
public:
    cPhase_Sink(cThread_Deviation_Lines& worker, std::function<void()> on_analysis,
                std::function<void(uint32_t)> on_progress)
        : Worker(worker), On_Analysis(std::move(on_analysis)), On_Progress(std::move(on_progress))
    {
    }
    const cPair_Record& Record() const override { return Worker.Record(); }
    void Set_Record(const cPair_Record& record, uint8_t formula) override
    {
        Worker.Set_Record(record, formula);
    }
    const cExact_Error& Measure_Record() const override { return Worker.Measure_Record(); }
    void Set_Measure_Record(const cPair_Record& record, const cExact_Error& error,
                            uint8_t axis) override
    {
        Worker.Set_Measure_Record(record, error, axis);
    }
    const cTop_List& Top() const override { return Worker.Top(); }
    void Offer_Pair(const cEvaluated_Pair& pair) override { Worker.Offer_Pair(pair); }
    void Offer_Measured_Pair(const cMeasured_Pair& pair) override
    {
        Worker.Offer_Measured_Pair(pair);
    }
    std::vector<cTop_Entry*> Entries_Of_Call() override { return Worker.Entries_Of_Call(); }
    void Report(long double diff) override { Worker.Report(diff); }
    void Show_Progress(uint32_t percent) override
    {
        On_Progress(percent);
        Worker.Show_Progress(percent);
    }
    const cAnalysis_Target* Analysis() override
    {
        On_Analysis();
        return Worker.Analysis();
    }
    bool Shares_Calls() const override { return Worker.Shares_Calls(); }
    bool Sweep_Every_Pair(std::span<const cLine_Point> points) override
    {
        return Worker.Sweep_Every_Pair(points);
    }

private:
    cThread_Deviation_Lines& Worker;
    std::function<void()> On_Analysis;
    std::function<void(uint32_t)> On_Progress;
};

// A cancel in each phase of an analysis call (the tables and the copies of each line, the
// ordering of the points, the walk) stops that phase early, as the work counters show, in both
// precisions.
TEST_F(FastIntersections, CancelInEachPhaseOfAnAnalysisCallStopsIt)
{
    enum class cPhase { Build, Preparation, Walk };
    // Half the default grid's values over the same axis: a quicker call with the same phases.
    const cGrid grid{30, 2 * D};
    std::vector<cLine_Point> pass;
    Line1_Points_Of_Pass(grid, 0.0L, pass);
    for (const cPrecision precision : {cPrecision::Extended_64, cPrecision::Double_53}) {
        for (const cPhase phase : {cPhase::Build, cPhase::Preparation, cPhase::Walk}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(precision)) + " bits, phase " +
                         std::to_string(static_cast<int>(phase)));
            Run.Cancel_Flag.store(0);
            // The build looks at the flag every some ten thousand lines: there, the range of one
            // value of the default grid (two hundred thousand lines 2) and a single line 1.
            const bool build = phase == cPhase::Build;
            const cGrid phase_grid = build ? cGrid{} : grid;
            const std::vector<cLine_Point> points =
                build ? std::vector<cLine_Point>{{0.0L, Dl, 1.0L, 0.0L}} : pass;
            const cQuestion question{precision, phase_grid};
            auto worker = ::Make_Worker(Run.State, question, cMode::Intersections, 0,
                                        phase_grid.Step, cIntersection_Engine::Fast);
            worker->Start_Analysis();
            cPhase_Sink sink(
                *worker,
                [&] {
                    if (phase == cPhase::Build) {
                        Run.Cancel_Flag.store(1);
                    }
                },
                [&](uint32_t percent) {
                    if ((phase == cPhase::Preparation && percent == 0) ||
                        (phase == cPhase::Walk && percent > 0)) {
                        Run.Cancel_Flag.store(1);
                    }
                });
            cFast_Intersections engine(question, 0, phase_grid.Step, Run.State);
            EXPECT_FALSE(engine.Sweep(sink, points));
            const cFast_Intersections::cStats& stats = engine.Stats();
            if (phase == cPhase::Build) {
                // Nothing built, nothing kept.
                EXPECT_EQ(stats.Candidates, 0u);
                EXPECT_EQ(engine.Memory_Bytes(), 0u);
                continue;
            }
            EXPECT_GT(stats.Candidates, 0u);
            if (phase == cPhase::Preparation) {
                // Neither the probe nor the walk looked at a box.
                EXPECT_EQ(stats.Box_Checks, 0u);
                EXPECT_EQ(stats.Pair_Evaluations, 0u);
            } else {
                // The walk had begun and stopped after a small share of the groups.
                EXPECT_GT(stats.Box_Checks, 0u);
                EXPECT_LT(stats.Points, pass.size() / 4);
            }
        }
    }
}

TEST_F(FastIntersections, WholeWorkerRecordIsReproducedByReferenceAtItsPoint)
{
    // A whole worker over X1 = 30 D with the fast engine. The reference sweep at the recorded
    // line-1 point alone finds the same deviation with the same line 2 and the same formula.
    Run.State.Deviation_Max_Global = cDeviation_Max_Global{};
    auto worker = Make_Worker(cIntersection_Engine::Fast, 30 * D, 31 * D);
    Run_To_End(*worker);
    ASSERT_GT(worker->Results.Deviation_Max, 0.0L);
    EXPECT_EQ(Run.State.Deviation_Max_Global.Deviation, worker->Results.Deviation_Max);
    EXPECT_LE(worker->Progress.Percent_Inner.load(), 99u);

    auto reference = Make_Worker(cIntersection_Engine::Reference, 30 * D, 31 * D);
    const std::vector<cLine_Point> point = {{worker->Results.Line1.X1, worker->Results.Line1.Y1,
                                             worker->Results.Line1.X2, worker->Results.Line1.Y2}};
    EXPECT_TRUE(reference->Sweep_Intersections(point));
    Expect_Same_Record(*worker, *reference);
}

// Whole workers on coarser grids, where the reference sweep of a whole range is quick: both
// engines through the worker's own frame, to the same record and the same merge.
TEST_F(FastIntersections, WholeWorkersOnCoarseGridsMatchReference)
{
    struct cCase {
        uint32_t Begin;
        uint32_t End;
        uint32_t Discrete;
    };
    const cCase cases[] = {{0, 81000000, 16200000},
                           {21600000, 86400000, 21600000},
                           {5000000, 129600000, 21600000}}; // no X1 on the grid: no X nudge
    for (const cCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Begin) + " " + std::to_string(c.Discrete));
        cWorker_Ptr workers[2];
        long double merged[2];
        for (int e = 0; e < 2; ++e) {
            Run.State.Deviation_Max_Global = cDeviation_Max_Global{};
            workers[e] =
                Make_Worker(e == 0 ? cIntersection_Engine::Reference : cIntersection_Engine::Fast,
                            c.Begin, c.End);
            workers[e]->Settings.Question.Grid = {129600000 / c.Discrete, c.Discrete};
            Run_To_End(*workers[e]);
            merged[e] = Run.State.Deviation_Max_Global.Deviation;
        }
        Expect_Same_Record(*workers[1], *workers[0]);
        EXPECT_TRUE(Same_Bits(merged[1], merged[0]));
        EXPECT_GT(workers[1]->Results.Deviation_Max, 0.0L);
        EXPECT_EQ(workers[1]->Progress.Percent.load(), workers[0]->Progress.Percent.load());
    }
    EXPECT_TRUE(Services.Messages().empty());
}

// Every pair of sampled sweeps: no deviation exceeds the pair's bounds, nor the bounds of the
// box of lines 2 (made as the engine makes them) that holds the line.
template <class Real> void Audit_Bounds()
{
    struct cSample {
        long double X1;
        size_t First;
        size_t Stride;
    };
    // Strides of a multiple of 3600 keep X2 and Y2: at index X1 * 60 + Y2 they take lines
    // through X2 = X1 + 1, whose K and B are whole (the tighter exact bound).
    const cSample samples[] = {{0.0L, 7, 30011},
                               {Dl, 3601, 40009},
                               {Dl, 60 + 50, 3600 * 13},
                               {29.0L * Dl, 55, 40009},
                               {59.0L * Dl, 59 * 60, 3600 * 17 + 1},
                               {59.0L * Dl, 59 * 60 + 59, 3600 * 11}};
    size_t exact_pairs = 0;
    double worst_sharp = 0.0;
    double worst_box = 0.0;
    size_t pairs = 0;
    double worst_ratio = 0.0;
    for (const cSample& sample : samples) {
        const std::vector<cLine_Point> lines = Pass_Points(sample.X1);
        std::vector<Real> k(lines.size()), b(lines.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            cLine_Of<Real> line(static_cast<Real>(lines[i].X1), static_cast<Real>(lines[i].Y1),
                                static_cast<Real>(lines[i].X2), static_cast<Real>(lines[i].Y2));
            line.Calc_K_B(false);
            k[i] = line.K;
            b[i] = line.B;
        }
        // Boxes as the engine makes them: lines 2 that pass the test against zero, by slope in
        // slabs, each slab by intercept, cut into blocks.
        std::vector<size_t> kept;
        for (size_t c = 0; c < lines.size(); ++c) {
            if (Abs_Of(k[c]) > static_cast<Real>(0.5)) {
                kept.push_back(c);
            }
        }
        std::sort(kept.begin(), kept.end(), [&](size_t x, size_t y) { return k[x] < k[y]; });
        using fast_lines::Block_Size;
        using fast_lines::Slab_Size;
        for (size_t slab = 0; slab < kept.size(); slab += Slab_Size) {
            std::sort(kept.begin() + static_cast<std::ptrdiff_t>(slab),
                      kept.begin() +
                          static_cast<std::ptrdiff_t>(std::min(slab + Slab_Size, kept.size())),
                      [&](size_t x, size_t y) { return b[x] < b[y]; });
        }
        for (size_t p = sample.First; p < lines.size(); p += sample.Stride) {
            const fast_bounds::cLine1 line1 = fast_bounds::Make_Line1(k[p], b[p]);
            for (size_t first = 0; first < kept.size(); first += Block_Size) {
                const size_t last = std::min(first + Block_Size, kept.size());
                constexpr double infinity = std::numeric_limits<double>::infinity();
                double kl = infinity, kh = -infinity, bl = infinity, bh = -infinity;
                double ql = infinity, qh = -infinity;
                bool exact = true;
                for (size_t i = first; i < last; ++i) {
                    const size_t c = kept[i];
                    exact = exact && fast_bounds::Is_Exact(k[c], b[c]);
                    const double kd = static_cast<double>(k[c]), bd = static_cast<double>(b[c]);
                    kl = std::min(kl, kd);
                    kh = std::max(kh, kd);
                    bl = std::min(bl, bd);
                    bh = std::max(bh, bd);
                    ql = std::min(ql, bd / kd);
                    qh = std::max(qh, bd / kd);
                }
                const double box_bound = fast_bounds::Bound<Real>(
                    fast_bounds::Box_Numerator(line1, kl, kh, bl, bh, ql, qh,
                                               fast_bounds::Coefficients(line1, exact)),
                    fast_bounds::Slope_Gap(line1, kl, kh));
                const double box_sharp = fast_bounds::Box_Sharp_Bound<Real>(line1, kl, kh, bl, bh);
                for (size_t i = first; i < last; ++i) {
                    const size_t c = kept[i];
                    if (Compare_Real<Real>(k[p], k[c], false) < 0) {
                        continue;
                    }
                    const cIntersection_Of<Real> at = Intersect(k[p], b[p], k[c], b[c]);
                    const Real deviation = std::max(Abs_Of(static_cast<Real>(at.Xa - at.Xb)),
                                                    Abs_Of(static_cast<Real>(at.Ya - at.Yb)));
                    const double kd = static_cast<double>(k[c]), bd = static_cast<double>(b[c]);
                    // The engine's own checks for a single pair.
                    const bool exact_pair = line1.Exact && fast_bounds::Is_Exact(k[c], b[c]);
                    exact_pairs += exact_pair ? 1 : 0;
                    const fast_bounds::cPair_Check check =
                        fast_bounds::Pair_Numerator(line1, kd, bd, bd / kd, exact_pair ? 1.0 : 0.0);
                    const double bound = fast_bounds::Bound<Real>(check.Numerator, check.Gap);
                    const double sharp = fast_bounds::Pair_Bound<Real>(line1, kd, bd);
                    ASSERT_LE(deviation, bound) << "line 1 " << p << ", line 2 " << c;
                    ASSERT_LE(deviation, sharp) << "line 1 " << p << ", line 2 " << c;
                    ASSERT_LE(deviation, box_bound) << "line 1 " << p << ", line 2 " << c;
                    ASSERT_LE(deviation, box_sharp) << "line 1 " << p << ", line 2 " << c;
                    ++pairs;
                    if (deviation > 0) {
                        const double d = static_cast<double>(deviation);
                        worst_ratio = std::max(worst_ratio, d / bound);
                        worst_sharp = std::max(worst_sharp, d / sharp);
                        worst_box = std::max(worst_box, d / box_sharp);
                    }
                }
            }
        }
    }
    EXPECT_GT(pairs, 1000000u);
    EXPECT_GT(exact_pairs, 10000u);
    // The bound is not vacuous: some deviations come within a factor 8 of it.
    EXPECT_GT(worst_ratio, 0.125);
    EXPECT_GT(worst_sharp, 0.25);
    EXPECT_GT(worst_box, 0.25);
}

// Every pair of sampled sweeps of both precisions: no deviation exceeds the pair's bounds, nor
// the bounds of the box of lines 2 (made as the engine makes them) that holds the line.
TEST(FastBounds, NoDeviationExceedsItsBound)
{
    {
        SCOPED_TRACE("64 bits");
        Audit_Bounds<long double>();
    }
    {
        SCOPED_TRACE("53 bits");
        Audit_Bounds<double>();
    }
}

} // namespace

namespace {

// A box that the engine skips as lying inside the slope test holds no pair that passes it.
TEST(FastBounds, BoxInsideTheSlopeTestHoldsNoEvaluatedPair)
{
    size_t inside = 0;
    size_t near_edge = 0;
    for (long double x1 : {0.0L, 30.0L * Dl}) {
        const std::vector<cLine_Point> lines = Pass_Points(x1);
        std::vector<long double> k;
        for (const cLine_Point& point : lines) {
            cLine line(point.X1, point.Y1, point.X2, point.Y2);
            line.Calc_K_B(false);
            k.push_back(line.K);
        }
        std::vector<long double> sorted = k;
        std::sort(sorted.begin(), sorted.end());
        for (size_t p = 13; p < lines.size(); p += 2203) {
            const fast_bounds::cLine1 line1 = fast_bounds::Make_Line1(k[p], 0.0L);
            for (size_t first = 0; first + 4 <= sorted.size(); first += 4) {
                const double kl = static_cast<double>(sorted[first]);
                const double kh = static_cast<double>(sorted[first + 3]);
                bool passes = false;
                for (size_t c = first; c < first + 4; ++c) {
                    passes = passes || Compare_Long_Double(k[p], sorted[c], false) >= 0;
                }
                if (fast_bounds::Inside_Slope_Test(line1, kl, kh)) {
                    ASSERT_FALSE(passes) << "line 1 " << p << ", box from " << first;
                    ++inside;
                } else if (!passes) {
                    ++near_edge; // inside, but too close to the edge to be sure
                }
            }
        }
    }
    EXPECT_GT(inside, 10000u);
    EXPECT_LT(near_edge, inside / 10);
}

} // namespace

// The children of a box are checked two at a time: every lane gives the numerator and the slope
// gap of the scalar bound, on boxes of lines of a pass (slabs by slope, blocks by intercept, as
// the tables cut them) against lines 1 of both kinds (exact or not).
TEST(FastBounds, BoxChecksTwoAtATimeAreTheScalarOnes)
{
    const std::vector<cLine_Point> lines = Pass_Points(7.0L * Dl);
    std::vector<std::pair<double, double>> kb;
    for (const cLine_Point& point : lines) {
        cLine line(point.X1, point.Y1, point.X2, point.Y2);
        line.Calc_K_B(false);
        if (__builtin_fabsl(line.K) > 0.5L) {
            kb.emplace_back(static_cast<double>(line.K), static_cast<double>(line.B));
        }
    }
    std::sort(kb.begin(), kb.end());
    size_t checked = 0;
    for (size_t p = 5; p < lines.size(); p += 7919) {
        cLine line(lines[p].X1, lines[p].Y1, lines[p].X2, lines[p].Y2);
        line.Calc_K_B(false);
        const fast_bounds::cLine1 line1 = fast_bounds::Make_Line1(line.K, line.B);
        for (size_t first = 0; first + 64 <= kb.size(); first += size_t{64} * 37) {
            double k[2][2], b[2][2], q[2][2];
            for (size_t lane = 0; lane < 2; ++lane) {
                const auto [k_low, k_high] =
                    std::minmax(kb[first + 32 * lane].first, kb[first + 32 * lane + 31].first);
                k[0][lane] = k_low;
                k[1][lane] = k_high;
                b[0][lane] =
                    std::min(kb[first + 32 * lane].second, kb[first + 32 * lane + 9].second);
                b[1][lane] =
                    std::max(kb[first + 32 * lane].second, kb[first + 32 * lane + 9].second);
                q[0][lane] = b[0][lane] / k[1][lane];
                q[1][lane] = b[1][lane] / k[0][lane];
            }
            for (const double exact : {0.0, 1.0}) {
                using fast_bounds::cV2;
                const fast_bounds::cBox_Check_2 pair = fast_bounds::Box_Check_2(
                    line1, cV2{k[0][0], k[0][1]}, cV2{k[1][0], k[1][1]}, cV2{b[0][0], b[0][1]},
                    cV2{b[1][0], b[1][1]}, cV2{q[0][0], q[0][1]}, cV2{q[1][0], q[1][1]},
                    cV2{exact, exact});
                const fast_bounds::cCoefficients& c =
                    exact != 0.0 ? fast_bounds::Exact : fast_bounds::General;
                for (size_t lane = 0; lane < 2; ++lane) {
                    EXPECT_EQ(pair.Numerator[lane],
                              fast_bounds::Box_Numerator(line1, k[0][lane], k[1][lane], b[0][lane],
                                                         b[1][lane], q[0][lane], q[1][lane], c));
                    EXPECT_EQ(pair.Gap[lane],
                              fast_bounds::Slope_Gap(line1, k[0][lane], k[1][lane]));
                    ++checked;
                }
            }
        }
    }
    EXPECT_GT(checked, 1000u);
}
