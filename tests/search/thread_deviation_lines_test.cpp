#include "platform/fpu.h"
#include "search/intersection.h"
#include "search/shared_state.h"
#include "search/thread_deviation_lines.h"
#include "support/fpu_mode.h"
#include "support/recording_services.h"
#include "support/worker.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

using namespace search;

namespace {

// Runs one worker to its end the way a run does and returns it (parked, not yet destroyed).
cWorker_Ptr Run_Worker(cRun_State& run, cMode mode, uint32_t begin, uint32_t end,
                       const std::function<bool()>& cancel_when = {})
{
    auto worker = Make_Worker(run, mode, begin, end);
    Run_To_End(*worker, cancel_when);
    return worker;
}

// An intersections worker over the range of X1 = 0 alone, for sweeps of chosen line-1 points.
void Prepare_Pairs_Of_First_Value(cThread_Deviation_Lines& worker)
{
    worker.Settings.Mode = cMode::Intersections;
    worker.Settings.Begin = 0;
    worker.Settings.End = D;
}

class ThreadDeviationLines : public ::testing::Test {
protected:
    cRecording_Services Services;
    cTest_Run Run;
};

TEST(Progress, OuterPercentIsFloorOfShareDone)
{
    // Three X1 values read 0, 33, 66; one value reads 0; sixty read floor(100 i / 60).
    const uint32_t three[] = {0, 33, 66};
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(Outer_Percent(static_cast<long double>(i * D), 0, 3 * D), three[i]);
    }
    EXPECT_EQ(Outer_Percent(4.0L * Dl, 4 * D, 5 * D), 0u);
    for (uint32_t i = 0; i < 60; ++i) {
        EXPECT_EQ(Outer_Percent(static_cast<long double>(i * D), 0, 129600000), 100 * i / 60) << i;
    }
}

TEST(Progress, InnerPercentRunsFrom0To98)
{
    const cSweep_Grid<long double> grid(cGrid{});
    // R is the long double nearest 1/129,600,000.
    EXPECT_EQ(grid.Inner_R, 0x848f8b47fc452609p-90L);
    for (uint32_t k = 0; k < 60; ++k) {
        EXPECT_EQ(Inner_Percent(static_cast<long double>(k * D), grid), 5 * k / 3) << k;
    }
    EXPECT_EQ(Inner_Percent(59.0L * Dl, grid), 98u);
}

// The lines of one X1 pass as the nudges make them: X2 on the grid below X1 and on the grid plus
// 1 from X1 up; Y2 likewise against Y1.
long double Worst_Of_Pass_Written_Out(long double x1, long double* where)
{
    cRecording_Services services;
    cLine line(0.0L, 0.0L, 0.0L, 0.0L);
    for (int y1 = 0; y1 < 60; ++y1) {
        for (int x2 = 0; x2 < 60; ++x2) {
            for (int y2 = 0; y2 < 60; ++y2) {
                line.X1 = x1;
                line.Y1 = y1 * Dl;
                line.X2 = x2 * Dl + (x2 * Dl >= x1 ? 1.0L : 0.0L);
                line.Y2 = y2 * Dl + (y2 >= y1 ? 1.0L : 0.0L);
                EXPECT_TRUE(line.Calc_K_B(true));
            }
        }
    }
    where[0] = line.X1_Deviation_Max;
    where[1] = line.Y1_Deviation_Max;
    where[2] = line.X2_Deviation_Max;
    where[3] = line.Y2_Deviation_Max;
    return line.Deviation_Max;
}

TEST_F(ThreadDeviationLines, LinesSweepCoversTheNudgedGridAndMerges)
{
    for (uint32_t k : {0u, 3u, 59u}) {
        Run.State.Deviation_Max_Global = cDeviation_Max_Global{};
        long double where[4];
        const long double expected = Worst_Of_Pass_Written_Out(k * Dl, where);
        auto worker = Run_Worker(Run.State, cMode::Lines, k * D, (k + 1) * D);
        EXPECT_EQ(worker->Progress.Percent.load(), 0u);
        EXPECT_EQ(worker->Results.Deviation_Max, expected) << k;
        EXPECT_GT(worker->Results.Deviation_Max, 0.0L);
        EXPECT_EQ(worker->Results.Worst_Line.X1, where[0]);
        EXPECT_EQ(worker->Results.Worst_Line.Y1, where[1]);
        EXPECT_EQ(worker->Results.Worst_Line.X2, where[2]);
        EXPECT_EQ(worker->Results.Worst_Line.Y2, where[3]);
        EXPECT_EQ(Run.State.Deviation_Max_Global.Deviation, expected);
        EXPECT_EQ(Run.State.Deviation_Max_Global.X1, where[0]);
        EXPECT_EQ(Run.State.Deviation_Max_Global.Y2, where[3]);
        EXPECT_LE(worker->Results.Time_Begin, worker->Results.Time_End);
    }
    EXPECT_TRUE(Services.Messages().empty());
}

TEST_F(ThreadDeviationLines, LinesWorkerKeepsItsOwnWorstBesideALargerSharedRecord)
{
    Run.State.Deviation_Max_Global.Deviation = 0.25L;
    auto worker = Run_Worker(Run.State, cMode::Lines, 3 * D, 4 * D);
    EXPECT_GT(worker->Results.Deviation_Max, 0.0L);
    EXPECT_LT(worker->Results.Deviation_Max, 0.25L);
    EXPECT_GT(worker->Results.Worst_Line.X1, 0.0L);
    EXPECT_EQ(Run.State.Deviation_Max_Global.Deviation, 0.25L);
    EXPECT_EQ(Run.State.Deviation_Max_Global.X1, 0.0L);
}

TEST_F(ThreadDeviationLines, EmptyRangeAndEarlyCancelPublishZeros)
{
    Run.State.Deviation_Max_Global.Deviation = 0.0L;
    auto empty = Run_Worker(Run.State, cMode::Lines, 5 * D, 5 * D);
    EXPECT_EQ(empty->Results.Deviation_Max, 0.0L);
    EXPECT_EQ(empty->Progress.Percent.load(), 0u);
    auto inverted = Run_Worker(Run.State, cMode::Intersections, 129600000, 127440000);
    EXPECT_EQ(inverted->Results.Deviation_Max, 0.0L);

    Run.Cancel_Flag.store(1);
    auto cancelled = Run_Worker(Run.State, cMode::Lines, 0, 129600000);
    EXPECT_EQ(cancelled->Results.Deviation_Max, 0.0L);
    EXPECT_EQ(cancelled->Progress.Percent.load(), 0u);
    EXPECT_EQ(Run.State.Deviation_Max_Global.Deviation, 0.0L);
}

TEST_F(ThreadDeviationLines, HorizontalLine1IsIntersectedNormally)
{
    // Line 1 through (0, 0) and (1, 0) against line 2 through (0, 2,160,000) and (1, 0): both
    // formulas give (1, 0) exactly, so nothing is recorded.
    cThread_Deviation_Lines worker(true, Run.State);
    Prepare_Pairs_Of_First_Value(worker);
    const cLine_Point first{0.0L, 0.0L, 1.0L, 0.0L};
    EXPECT_TRUE(worker.Sweep_Intersections({&first, 1}));
    EXPECT_EQ(worker.Results.Deviation_Max, 0.0L);
    EXPECT_EQ(worker.Progress.Percent_Inner.load(), 98u);
}

TEST_F(ThreadDeviationLines, FirstNonZeroIntersectionDeviation)
{
    cThread_Deviation_Lines worker(true, Run.State);
    Prepare_Pairs_Of_First_Value(worker);
    // The first point of line 1 in a sweep that begins at X1 = 0 (X2 nudged from 0 to 1) meets
    // no pair with a deviation.
    const cLine_Point first{0.0L, 0.0L, 1.0L, 0.0L};
    EXPECT_TRUE(worker.Sweep_Intersections({&first, 1}));
    EXPECT_EQ(worker.Results.Deviation_Max, 0.0L);
    EXPECT_EQ(worker.Results.Line1.X2, 0.0L);

    // The 219,616th pair: line 1 through (0, 0), (1, 2,160,000); line 2 through
    // (0, 2,160,000), (1, 32,400,000).
    cLine line1(0.0L, 0.0L, 1.0L, Dl);
    cLine line2(0.0L, Dl, 1.0L, 15.0L * Dl);
    line1.Calc_K_B(false);
    line2.Calc_K_B(false);
    EXPECT_EQ(line1.K, 2160000.0L);
    EXPECT_EQ(line2.K, 30240000.0L);
    EXPECT_EQ(line2.B, 2160000.0L);
    const cIntersection at = Intersect(line1.K, line1.B, line2.K, line2.B);
    EXPECT_EQ(at.Xa, -0x9.d89d89d89d89d8ap-7L); // -1/13 rounded once
    EXPECT_EQ(at.Xb, -0x9.d89d89d89d89d8ap-7L);
    EXPECT_EQ(at.Yb, -0xa.242762762762762p+14L); // -2,160,000/13 rounded once
    EXPECT_EQ(at.Ya, -0xa.242762762762763p+14L); // one ulp further from zero
    EXPECT_EQ(Compare_Long_Double(at.Ya, at.Yb, true), 0x1p-46L);

    // The sweep of that second point records it or something larger.
    const cLine_Point second{0.0L, 0.0L, 1.0L, Dl};
    EXPECT_TRUE(worker.Sweep_Intersections({&second, 1}));
    EXPECT_GE(worker.Results.Deviation_Max, 0x1p-46L);
    EXPECT_EQ(worker.Results.Line1.Y2, Dl);
    EXPECT_TRUE(Services.Messages().empty());
}

TEST_F(ThreadDeviationLines, CancelInsideLine2SweepStopsAndMergesDeviationAlone)
{
    // A whole intersections range never ends in a test; a cancel after the first pairs with a
    // deviation stops it at the next line-2 Y1 head. Those pairs belong to the second line-1
    // point; the inner percent starts again from 0 at each line-1 point, so two drops seen in it
    // mean the third point has begun, whatever the machine's load.
    uint32_t last_inner = 0;
    int drops = 0;
    auto worker = Make_Worker(Run.State, cMode::Intersections, 0, D);
    Run_To_End(*worker, [&] {
        const uint32_t inner = worker->Progress.Percent_Inner.load(std::memory_order_relaxed);
        drops += inner < last_inner ? 1 : 0;
        last_inner = inner;
        return drops >= 2;
    });
    EXPECT_GE(worker->Results.Deviation_Max, 0x1p-46L);
    EXPECT_EQ(worker->Progress.Percent.load(), 0u);
    EXPECT_EQ(Run.State.Deviation_Max_Global.Deviation, worker->Results.Deviation_Max);
    EXPECT_EQ(Run.State.Deviation_Max_Global.X1, 0.0L);
    EXPECT_EQ(Run.State.Deviation_Max_Global.Y1, 0.0L);
    EXPECT_EQ(Run.State.Deviation_Max_Global.X2, 0.0L);
    EXPECT_EQ(Run.State.Deviation_Max_Global.Y2, 0.0L);
    EXPECT_EQ(worker->Results.Worst_Line.X1, 0.0L);
}

TEST_F(ThreadDeviationLines, CancelledPairSweepReturnsAtOnce)
{
    cThread_Deviation_Lines worker(true, Run.State);
    Prepare_Pairs_Of_First_Value(worker);
    Run.Cancel_Flag.store(1);
    const cLine_Point point{0.0L, 0.0L, 1.0L, Dl};
    EXPECT_FALSE(worker.Sweep_Intersections({&point, 1}));
    EXPECT_EQ(worker.Results.Deviation_Max, 0.0L);
}

TEST_F(ThreadDeviationLines, TieWithSharedRecordLeavesItUnchanged)
{
    auto first = Run_Worker(Run.State, cMode::Lines, 3 * D, 4 * D);
    Run.State.Deviation_Max_Global.X1 = -7.0L; // marks the record as the earlier worker's
    auto second = Run_Worker(Run.State, cMode::Lines, 3 * D, 4 * D);
    EXPECT_EQ(second->Results.Deviation_Max, first->Results.Deviation_Max);
    EXPECT_EQ(Run.State.Deviation_Max_Global.X1, -7.0L);
}

// The run's record is the lowest-numbered worker's among equal deviations, whatever the order
// in which the workers merge; a larger deviation wins from any worker; 0 never takes the record.
TEST(RunState, MergeKeepsTheLowestNumberedWorkerAmongEqualDeviations)
{
    struct cCase {
        const char* Name;
        std::vector<cDeviation_Max_Global> Merges;
        int32_t Worker;
        long double X1;
    };
    const cCase cases[] = {
        {"reverse order",
         {{1.0L, 3, 0, 0, 0, 3}, {1.0L, 2, 0, 0, 0, 2}, {1.0L, 1, 0, 0, 0, 1}},
         1,
         1},
        {"in order", {{1.0L, 1, 0, 0, 0, 1}, {1.0L, 2, 0, 0, 0, 2}, {1.0L, 3, 0, 0, 0, 3}}, 1, 1},
        {"larger later",
         {{1.0L, 1, 0, 0, 0, 1}, {2.0L, 3, 0, 0, 0, 3}, {2.0L, 2, 0, 0, 0, 2}},
         2,
         2},
        {"smaller later", {{2.0L, 3, 0, 0, 0, 3}, {1.0L, 1, 0, 0, 0, 1}}, 3, 3},
        {"zeros", {{0.0L, 5, 0, 0, 0, 2}, {0.0L, 4, 0, 0, 0, 1}}, 0, 0},
    };
    for (const cCase& c : cases) {
        SCOPED_TRACE(c.Name);
        cTest_Run run;
        for (const cDeviation_Max_Global& worst : c.Merges) {
            run.State.Merge(worst);
        }
        const cDeviation_Max_Global record = run.State.Copy_Deviation_Max_Global();
        EXPECT_EQ(record.Worker, c.Worker);
        EXPECT_EQ(record.X1, c.X1);
    }
}

// Workers of one run that find the same worst case and end in reverse order: the record is the
// first worker's, as a single worker sweeping both ranges in order would find it.
TEST_F(ThreadDeviationLines, WorkersEndingInReverseOrderLeaveTheFirstOnesRecord)
{
    auto later = Make_Worker(Run.State, cMode::Lines, 3 * D, 4 * D);
    later->Settings.Number = 2;
    Run_To_End(*later);
    auto first = Make_Worker(Run.State, cMode::Lines, 3 * D, 4 * D);
    Run_To_End(*first);
    EXPECT_EQ(first->Results.Deviation_Max, later->Results.Deviation_Max);
    EXPECT_EQ(Run.State.Copy_Deviation_Max_Global().Worker, 1);
}

TEST(Fpu, WorkerThreadsComputeWithExtendedPrecision)
{
    // The check itself: a thread that switches to a 53-bit significand is seen as wrong.
    bool before = false;
    bool after = true;
    std::thread probe([&] {
        before = platform::Fpu_Is_Extended_Nearest();
        const cFpu_Mode double_precision(X87_53_Bit_Significand);
        after = platform::Fpu_Is_Extended_Nearest();
    });
    probe.join();
    EXPECT_TRUE(before);
    EXPECT_FALSE(after);
}

} // namespace
