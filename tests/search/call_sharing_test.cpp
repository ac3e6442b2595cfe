#include "search/call_board.h"
#include "search/fast_intersections.h"
#include "search/shared_state.h"
#include "search/thread_deviation_lines.h"
#include "support/pair_records.h"
#include "support/recording_services.h"
#include "support/worker.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

using namespace search;

namespace {

std::vector<cLine_Point> Every(const std::vector<cLine_Point>& points, size_t first, size_t stride)
{
    std::vector<cLine_Point> chosen;
    for (size_t i = first; i < points.size(); i += stride) {
        chosen.push_back(points[i]);
    }
    return chosen;
}

// What a user sees of an intersections worker: its record (deviation, ten coordinates, formula),
// its count over the tolerance, and the boxes it showed.
struct cSeen {
    cPair_Record Record;
    uint8_t Formula = 0;
    uint64_t Over_Tolerance_Count = 0;
    std::vector<cMessage> Messages;
};

void Expect_Same_Seen(const cSeen& shared, const cSeen& alone)
{
    Expect_Same_Record(shared.Record, alone.Record);
    EXPECT_EQ(shared.Formula, alone.Formula);
    EXPECT_EQ(shared.Over_Tolerance_Count, alone.Over_Tolerance_Count);
    ASSERT_EQ(shared.Messages.size(), alone.Messages.size());
    for (size_t i = 0; i < shared.Messages.size(); ++i) {
        EXPECT_EQ(shared.Messages[i].Text, alone.Messages[i].Text) << "box " << i;
    }
}

class CallSharing : public ::testing::Test {
protected:
    // The fast engine's calls of one worker over `calls`, on the test's thread: alone, or with
    // its calls shared and `helpers` threads of the run helping through the call board from
    // before the first call.
    cSeen Sweep(uint32_t begin, uint32_t end, const std::vector<std::vector<cLine_Point>>& calls,
                bool shared, unsigned helpers)
    {
        cTest_Run run;
        run.State.Call_Board.Set_Piece_Floor(1);
        run.State.Call_Board.Set_Processors(Processors);
        cRecording_Services services;
        auto worker =
            Make_Worker(run.State, cMode::Intersections, begin, end, cIntersection_Engine::Fast);
        worker->Settings.Share_Calls = shared;
        run.State.Call_Board.Enroll();
        std::vector<std::thread> threads;
        for (unsigned h = 0; h < helpers; ++h) {
            run.State.Call_Board.Enroll();
            threads.emplace_back([&run] {
                run.State.Call_Board.Finish();
                run.State.Call_Board.Help_Until_Done();
            });
        }
        for (const std::vector<cLine_Point>& points : calls) {
            EXPECT_TRUE(worker->Sweep_Intersections(points));
        }
        run.State.Call_Board.Finish();
        for (std::thread& thread : threads) {
            thread.join();
        }
        Helped += run.State.Call_Board.Groups_Helped();
        return {worker->Results, worker->Results.Record_Formula,
                worker->Results.Over_Tolerance_Count, services.Messages()};
    }

    uint64_t Helped = 0;
    uint32_t Processors = 64;
    // The run of the workers that sweep alone.
    cTest_Run Alone_Run;
};

// An X1 range [Begin, End).
struct cSpan {
    uint32_t Begin;
    uint32_t End;
};

// Calls whose groups go out to helpers in pieces of every size down to one group give what the
// worker finds alone: the record, its coordinates and formula, and on the default question every
// box over the tolerance once, in sweep order. Whether a helper gets a piece before the owner has
// taken them all depends on the scheduler: each case is repeated until one has.
TEST_F(CallSharing, SharedCallsGiveTheResultsOfTheWorkerAlone)
{
    std::vector<cLine_Point> pass;
    Line1_Points_Of_Pass(cGrid{}, 2.0L * Dl, pass);
    const cLine_Point huge{0.0L, 3e18L, 2.0L, 3e18L + 5.0L};
    const cLine_Point same_line{0.0L, 3e18L, 4.0L, 3e18L + 10.0L};
    std::vector<cLine_Point> with_reports = Every(pass, 11, 97);
    with_reports.insert(with_reports.begin() + 500, huge);
    with_reports.push_back(same_line);
    struct cCase {
        const char* Name;
        std::vector<std::vector<cLine_Point>> Calls;
        bool Boxes;
    };
    const cCase cases[] = {
        {"a pass in two calls", {Every(pass, 0, 23), Every(pass, 5, 31)}, false},
        {"boxes over the tolerance", {with_reports}, true},
    };
    for (const cCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const cSeen alone = Sweep(2 * D, 3 * D, c.Calls, false, 0);
        EXPECT_GT(alone.Record.Deviation_Max, 0.0L);
        EXPECT_EQ(alone.Messages.size() > 1000, c.Boxes);
        for (const unsigned helpers : {1u, 4u}) {
            SCOPED_TRACE(std::to_string(helpers) + " helpers");
            Helped = 0;
            for (int attempt = 0; attempt < 20 && Helped == 0; ++attempt) {
                Expect_Same_Seen(Sweep(2 * D, 3 * D, c.Calls, true, helpers), alone);
            }
            EXPECT_GT(Helped, 0u);
        }
        // With no processor to spare while the owner sweeps, nobody helps.
        Processors = 1;
        Helped = 0;
        Expect_Same_Seen(Sweep(2 * D, 3 * D, c.Calls, true, 4), alone);
        EXPECT_EQ(Helped, 0u);
        Processors = 64;
    }
}

// Whole ranges of a run whose workers share their calls (two more workers with empty ranges
// start first and only help), for several worker counts and both precisions, with pieces down to
// one group: each worker's record is the one it finds alone, and every group of its calls is
// swept once.
TEST_F(CallSharing, SharedRangesGiveEachWorkerItsOwnResults)
{
    const cQuestion questions[] = {
        {cPrecision::Extended_64, {8, 16200000}},
        {cPrecision::Double_53, {9, 14400000}},
    };
    for (const cQuestion& question : questions) {
        for (const uint32_t count : {2u, 3u, 5u}) {
            SCOPED_TRACE(std::to_string(question.Grid.Values) + " values, " +
                         std::to_string(count) + " workers");
            std::vector<cSpan> ranges;
            for (uint32_t d = 0; d < count; ++d) {
                ranges.push_back({question.Grid.Values * d / count * question.Grid.Step,
                                  question.Grid.Values * (d + 1) / count * question.Grid.Step});
            }
            std::vector<cWorker_Ptr> alone;
            for (const cSpan& range : ranges) {
                alone.push_back(Make_Worker(Alone_Run.State, question, cMode::Intersections,
                                            range.Begin, range.End, cIntersection_Engine::Fast));
                Run_To_End(*alone.back());
            }
            uint64_t helped = 0;
            for (int attempt = 0; attempt < 20 && helped == 0; ++attempt) {
                cTest_Run run;
                run.State.Call_Board.Set_Piece_Floor(1);
                run.State.Call_Board.Set_Processors(64);
                std::vector<cWorker_Ptr> shared;
                for (uint32_t d = 0; d < count + 2; ++d) {
                    const cSpan range = d < count ? ranges[d] : cSpan{0, 0};
                    shared.push_back(Make_Worker(run.State, question, cMode::Intersections,
                                                 range.Begin, range.End,
                                                 cIntersection_Engine::Fast));
                }
                Run_Sharing(shared);
                for (uint32_t d = 0; d < count; ++d) {
                    Expect_Same_Record(*shared[d], *alone[d]);
                    EXPECT_EQ(shared[d]->Results.Record_Formula, alone[d]->Results.Record_Formula);
                    EXPECT_EQ(shared[d]->Results.Fast_Stats.Points,
                              alone[d]->Results.Fast_Stats.Points);
                }
                helped = run.State.Call_Board.Groups_Helped();
            }
            EXPECT_GT(helped, 0u);
        }
    }
}

// A call that its owner has stopped (here by a cancel in its walk) hands out no further piece:
// a helper that joins it afterwards walks nothing.
TEST_F(CallSharing, NoHelperTakesAPieceOfAStoppedCall)
{
    cTest_Run run;
    run.State.Call_Board.Set_Piece_Floor(1);
    auto worker =
        Make_Worker(run.State, cMode::Intersections, 2 * D, 3 * D, cIntersection_Engine::Fast);
    worker->Settings.Share_Calls = true;
    cFast_Intersections engine(Default_Question, 2 * D, 3 * D, run.State);
    std::vector<cLine_Point> pass;
    Line1_Points_Of_Pass(cGrid{}, 2.0L * Dl, pass);
    std::atomic<bool> done{false};
    std::thread canceller([&] {
        while (!done.load() && worker->Progress.Percent_Inner.load() < 3) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        run.Cancel_Flag.store(1);
    });
    EXPECT_FALSE(engine.Sweep(*worker, pass));
    done.store(true);
    canceller.join();
    EXPECT_FALSE(engine.Has_Groups());
    run.Cancel_Flag.store(0);
    engine.Help(engine.Join());
    EXPECT_EQ(run.State.Call_Board.Groups_Helped(), 0u);
}

} // namespace
