// Questions other than the default one: the 53-bit precision and other grids, in both modes, with
// both engines over every worker range of a partition.

#include "core/line.h"
#include "platform/fpu.h"
#include "run/run_search.h"
#include "search/fast_intersections.h"
#include "search/search_texts.h"
#include "search/shared_state.h"
#include "search/thread_deviation_lines.h"
#include "support/fpu_mode.h"
#include "support/pair_records.h"
#include "support/question_name.h"
#include "support/recording_services.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace core;
using namespace search;
using namespace run;

namespace {

// The lines of the whole sweep of [begin, end) written out from grid indexes (the nudges as the
// sweep makes them) in the precision of Real, with the worker's bookkeeping: the worst case, the
// checks over the tolerance, the report of the first failing line.
template <class Real> struct cWritten_Lines {
    cLine_Of<Real> Line{0, 0, 0, 0};
    std::string First_Error;

    cWritten_Lines(const cGrid& grid, uint32_t begin, uint32_t end)
    {
        Line.Report = false;
        const uint64_t step = grid.Step;
        for (uint64_t x1 = begin; x1 < end; x1 += step) {
            for (uint64_t b = 0; b < grid.Values; ++b) {
                for (uint64_t j = 0; j < grid.Values; ++j) {
                    for (uint64_t k = 0; k < grid.Values; ++k) {
                        Line.X1 = static_cast<Real>(x1);
                        Line.Y1 = static_cast<Real>(b * step);
                        Line.X2 = static_cast<Real>(j * step + (j * step >= x1 ? 1 : 0));
                        Line.Y2 = static_cast<Real>(k * step + (k >= b ? 1 : 0));
                        if (!Line.Calc_K_B(true) && First_Error.empty()) {
                            First_Error = Line.Error_Text;
                        }
                    }
                }
            }
        }
    }
};

template <class Real> void Expect_Lines_Worker_As_Written(const cQuestion& question, cRange range)
{
    cTest_Run run;
    SCOPED_TRACE(Name_Of(question) + ", X1 in [" + std::to_string(range.Begin) + ", " +
                 std::to_string(range.End) + ")");
    const cWritten_Lines<Real> written(question.Grid, range.Begin, range.End);
    auto worker = Make_Worker(run.State, question, cMode::Lines, range.Begin, range.End,
                              cIntersection_Engine::Reference);
    Run_To_End(*worker);
    EXPECT_EQ(worker->Results.Deviation_Max, static_cast<long double>(written.Line.Deviation_Max));
    EXPECT_EQ(worker->Results.Worst_Line.X1,
              static_cast<long double>(written.Line.X1_Deviation_Max));
    EXPECT_EQ(worker->Results.Worst_Line.Y1,
              static_cast<long double>(written.Line.Y1_Deviation_Max));
    EXPECT_EQ(worker->Results.Worst_Line.X2,
              static_cast<long double>(written.Line.X2_Deviation_Max));
    EXPECT_EQ(worker->Results.Worst_Line.Y2,
              static_cast<long double>(written.Line.Y2_Deviation_Max));
    EXPECT_TRUE(worker->Results.Over_Tolerance_Count_Known);
    EXPECT_EQ(worker->Results.Over_Tolerance_Count, written.Line.Over_Tolerance_Count);
    EXPECT_EQ(worker->Results.Over_Tolerance, written.Line.Over_Tolerance_Count > 0);
    EXPECT_EQ(worker->Results.First_Error_Text, written.First_Error);
}

class Questions : public ::testing::Test {
protected:
    cRecording_Services Services;
};

// Both engines over every worker range of the partition of `grid` for each worker count, in both
// precisions: the fast engine's record (and over-tolerance state) is the reference's. Returns
// whether some worker went over the tolerance.
bool Expect_Engines_Agree_On_Every_Range(const cGrid& grid, const std::vector<uint32_t>& counts)
{
    cTest_Run run;
    bool over_seen = false;
    for (cPrecision precision : {cPrecision::Extended_64, cPrecision::Double_53}) {
        const cQuestion question{precision, grid};
        for (uint32_t count : counts) {
            const float part_size_float = Part_Size_Float_For(question.Grid, count);
            for (uint32_t d = 0; d < count; ++d) {
                const cRange range = Partition(question.Grid, d, count, part_size_float);
                SCOPED_TRACE(Name_Of(question) + ", worker " + std::to_string(d) + " of " +
                             std::to_string(count));
                auto reference = Make_Worker(run.State, question, cMode::Intersections, range.Begin,
                                             range.End, cIntersection_Engine::Reference);
                auto fast = Make_Worker(run.State, question, cMode::Intersections, range.Begin,
                                        range.End, cIntersection_Engine::Fast);
                Run_To_End(*reference);
                Run_To_End(*fast);
                Expect_Same_Record(*fast, *reference);
                EXPECT_EQ(fast->Results.Over_Tolerance, reference->Results.Over_Tolerance);
                EXPECT_FALSE(fast->Results.Over_Tolerance_Count_Known);
                EXPECT_FALSE(reference->Results.Over_Tolerance_Count_Known);
                if (range.End > range.Begin) {
                    EXPECT_GT(reference->Results.Deviation_Max, 0.0L);
                }
                over_seen = over_seen || reference->Results.Over_Tolerance;
            }
        }
    }
    return over_seen;
}

// Small grids where the reference sweeps everything in a moment: a coarse step over the default
// grid's magnitudes, an odd step, and values near 2^31, several worker counts.
TEST_F(Questions, SmallGridsBothEnginesAgreeOnEveryWorkerRange)
{
    Expect_Engines_Agree_On_Every_Range({8, 16200000}, {3, 8});
    Expect_Engines_Agree_On_Every_Range({8, 16200001}, {5});
    // Values near 2^31 at 53 bits go over the tolerance, measured as themselves: no box.
    EXPECT_TRUE(Expect_Engines_Agree_On_Every_Range({8, 268435455}, {2, 8}));
    EXPECT_TRUE(Services.Messages().empty());
}

// Ten values with ten workers: N workers or more, one step each, the last value twice.
TEST_F(Questions, TenValuesWithTenWorkersBothEnginesAgree)
{
    Expect_Engines_Agree_On_Every_Range({10, 12960001}, {10});
    EXPECT_TRUE(Services.Messages().empty());
}

TEST_F(Questions, SmallGridsLinesSweepAsWrittenOut)
{
    for (const cGrid& grid : {cGrid{8, 16200000}, cGrid{9, 16200001}, cGrid{12, 178956970}}) {
        const cRange whole{0, static_cast<uint32_t>(grid.Extent())};
        Expect_Lines_Worker_As_Written<long double>({cPrecision::Extended_64, grid}, whole);
        Expect_Lines_Worker_As_Written<double>({cPrecision::Double_53, grid}, whole);
    }
    EXPECT_TRUE(Services.Messages().empty());
}

// 53-bit lines on the default grid: thousands of checks over the tolerance, counted, no box.
TEST_F(Questions, DoubleLinesOnTheDefaultGridAsWrittenOut)
{
    cTest_Run run;
    const cQuestion question{cPrecision::Double_53, cGrid{}};
    for (uint32_t k : {0u, 29u, 59u}) {
        Expect_Lines_Worker_As_Written<double>(question, {k * D, (k + 1) * D});
    }
    auto last = Make_Worker(run.State, question, cMode::Lines, 59 * D, 60 * D,
                            cIntersection_Engine::Reference);
    Run_To_End(*last);
    EXPECT_TRUE(last->Results.Over_Tolerance);
    EXPECT_GT(last->Results.Over_Tolerance_Count, 100u);
    EXPECT_GT(last->Results.Deviation_Max, 0.5L);
    EXPECT_NE(last->Results.First_Error_Text.find("Исходные данные: X1=127440000"),
              std::string::npos);
    EXPECT_TRUE(Services.Messages().empty());
}

// 53-bit intersections on the default grid, for chosen line-1 points: steep lines of the last X1
// (deviations far over the tolerance at 53 bits) and ordinary ones of the middle.
TEST_F(Questions, DoubleIntersectionsOnTheDefaultGridMatchReference)
{
    cTest_Run run;
    const cQuestion question{cPrecision::Double_53, cGrid{}};
    struct cCase {
        cRange Range;
        long double X1;
        size_t First;
        size_t Stride;
    };
    const cCase cases[] = {{{58 * D, 60 * D}, 59.0L * D, size_t{59} * 60, size_t{3600} * 11 + 13},
                           {{30 * D, 31 * D}, 30.0L * D, 311, 27011}};
    for (const cCase& c : cases) {
        std::vector<cLine_Point> pass;
        Line1_Points_Of_Pass(question.Grid, c.X1, pass);
        std::vector<cLine_Point> points;
        for (size_t i = c.First; i < pass.size(); i += c.Stride) {
            points.push_back(pass[i]);
        }
        auto reference = Make_Worker(run.State, question, cMode::Intersections, c.Range.Begin,
                                     c.Range.End, cIntersection_Engine::Reference);
        auto fast = Make_Worker(run.State, question, cMode::Intersections, c.Range.Begin,
                                c.Range.End, cIntersection_Engine::Fast);
        EXPECT_TRUE(reference->Sweep_Intersections(points));
        EXPECT_TRUE(fast->Sweep_Intersections(points));
        Expect_Same_Record(*fast, *reference);
        EXPECT_GT(fast->Results.Deviation_Max, 0.0L);
    }
    EXPECT_TRUE(Services.Messages().empty());
}

// The default question keeps its boxes in both modes and counts them exactly; the same question
// at 53 bits shows none and measures the deviation as itself.
TEST_F(Questions, DefaultQuestionAloneShowsBoxes)
{
    cTest_Run run;
    const cLine_Point huge{0.0L, 3e18L, 2.0L, 3e18L + 5.0L};
    for (const cQuestion& question :
         {Default_Question, cQuestion{cPrecision::Double_53, cGrid{}}}) {
        cRecording_Services services;
        auto worker = Make_Worker(run.State, question, cMode::Intersections, 2 * D, 3 * D,
                                  cIntersection_Engine::Reference);
        EXPECT_TRUE(worker->Sweep_Intersections({&huge, 1}));
        if (question.Is_Default()) {
            EXPECT_EQ(worker->Results.Deviation_Max, Over_Tolerance_Marker);
            EXPECT_GT(worker->Results.Over_Tolerance_Count, 1000u);
            EXPECT_EQ(worker->Results.Over_Tolerance_Count, services.Messages().size());
        } else {
            EXPECT_GT(worker->Results.Deviation_Max, 0.5L);
            EXPECT_NE(worker->Results.Deviation_Max, Over_Tolerance_Marker);
            EXPECT_TRUE(services.Messages().empty());
        }
    }
}

// Each worker checks the unit of its own precision at its start: the SSE control for 53 bits,
// the x87 control word for 64. A new thread takes its creator's modes, so the worker started
// from a thread with a changed mode runs with it.
TEST(QuestionUnits, WorkerReportsAWrongUnitOfItsPrecision)
{
    cTest_Run run;
    struct cCase {
        const char* Name;
        bool Sse;      // change the MXCSR, else the x87 control word
        unsigned Bits; // set in the MXCSR / the precision field of the control word
        cPrecision Precision;
        bool Reported;
    };
    const cCase cases[] = {
        {"SSE rounding toward zero, 53 bits", true, 0x6000, cPrecision::Double_53, true},
        {"SSE flush to zero, 53 bits", true, 0x8000, cPrecision::Double_53, true},
        {"SSE denormals are zero, 53 bits", true, 0x0040, cPrecision::Double_53, true},
        {"SSE rounding toward zero, 64 bits", true, 0x6000, cPrecision::Extended_64, false},
        {"x87 53-bit significand, 64 bits", false, 0x0200, cPrecision::Extended_64, true},
        {"x87 53-bit significand, 53 bits", false, 0x0200, cPrecision::Double_53, false},
    };
    for (const cCase& c : cases) {
        SCOPED_TRACE(c.Name);
        cRecording_Services services;
        bool unit_right_here = true;
        std::thread other_mode([&] {
            const cFpu_Mode mode(c.Sse ? X87_64_Bit_Significand
                                       : static_cast<unsigned short>(c.Bits),
                                 c.Sse ? c.Bits : 0u);
            auto worker = Make_Worker(run.State, cQuestion{c.Precision, cGrid{}}, cMode::Lines, 0,
                                      0, cIntersection_Engine::Reference);
            unit_right_here = worker->Unit_Is_Right();
            Run_To_End(*worker);
        });
        other_mode.join();
        EXPECT_EQ(unit_right_here, !c.Reported);
        const std::vector<cMessage> messages = services.Messages();
        ASSERT_EQ(messages.size(), c.Reported ? 1u : 0u);
        if (c.Reported) {
            EXPECT_EQ(messages[0].Caption,
                      c.Precision == cPrecision::Double_53 ? Caption_Sse_Mode : Caption_Fpu_Mode);
            EXPECT_EQ(messages[0].Text.rfind("Поток №1: ", 0), 0u) << messages[0].Text;
        }
    }
}

// Under an SSE mode other than the bounds assume (the bounds are evaluated in SSE doubles), the
// fast engine of either precision builds no tables and evaluates every pair by the reference
// pair step, agreeing with it.
TEST_F(Questions, OtherSseModeFallsBackToEveryPair)
{
    cTest_Run run;
    for (cPrecision precision : {cPrecision::Double_53, cPrecision::Extended_64}) {
        const cQuestion question{precision, cGrid{}};
        std::vector<cLine_Point> pass;
        Line1_Points_Of_Pass(question.Grid, 59.0L * D, pass);
        std::vector<cLine_Point> points;
        for (size_t i = size_t{59} * 60; i < pass.size(); i += size_t{3600} * 7 + 1) {
            points.push_back(pass[i]);
        }
        std::thread other_mode([&] {
            std::optional<cFpu_Mode> upward;
            upward.emplace(X87_64_Bit_Significand, 0x4000u); // SSE rounding upward
            auto reference = Make_Worker(run.State, question, cMode::Intersections, 58 * D, 60 * D,
                                         cIntersection_Engine::Reference);
            auto fast = Make_Worker(run.State, question, cMode::Intersections, 58 * D, 60 * D,
                                    cIntersection_Engine::Fast);
            cFast_Intersections engine(question, 58 * D, 60 * D, run.State);
            EXPECT_TRUE(reference->Sweep_Intersections(points));
            EXPECT_TRUE(engine.Sweep(*fast, points));
            upward.reset();
            Expect_Same_Record(*fast, *reference);
            EXPECT_GT(fast->Results.Deviation_Max, 0.0L);
            EXPECT_EQ(engine.Stats().Candidates, 0u);
            EXPECT_EQ(engine.Stats().Pair_Evaluations, 0u);
        });
        other_mode.join();
    }
}

} // namespace
