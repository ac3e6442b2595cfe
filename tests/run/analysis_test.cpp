// The analysis of a run: the lines mode's histogram and heat map, the intersections mode's tail,
// over-tolerance count and heat map, each against a direct count over every line or pair.

#include "run/labels.h"
#include "run/run_analysis.h"
#include "run/run_search.h"
#include "search/call_board.h"
#include "search/intersection.h"
#include "search/shared_state.h"
#include "support/pair_records.h"
#include "support/question_name.h"
#include "support/recording_display.h"
#include "support/recording_services.h"
#include "support/test_request.h"
#include "support/worker.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace core;
using namespace search;
using namespace run;

namespace {

// The binade of a positive value by frexp: d = m·2^e with 0.5 <= m < 1 lies in binade e - 1.
int Binade_By_Frexp(long double d)
{
    int exponent = 0;
    (void)std::frexp(d, &exponent);
    return exponent - 1;
}

// What a direct count over the written-out sweep finds.
struct cDirect_Count {
    uint64_t Zero = 0;
    std::map<int, uint64_t> Binades;
    uint64_t Over_Tolerance = 0;
    std::vector<long double> Heat; // row-major by Y1, -1 where nothing

    void Add(long double d, size_t cell)
    {
        if (d == 0) {
            ++Zero;
        } else {
            ++Binades[Binade_By_Frexp(d)];
        }
        if (d > Heat[cell]) {
            Heat[cell] = d;
        }
    }
};

// Every line of the X1 range [begin, end), with the sweep's nudges, checked as written: its four
// measured deviations.
template <class Real> cDirect_Count Count_Lines(const cGrid& grid, uint64_t begin, uint64_t end)
{
    cDirect_Count count;
    count.Heat.assign(size_t{grid.Values} * grid.Values, -1.0L);
    const uint64_t step = grid.Step;
    for (uint64_t x1 = begin; x1 < end; x1 += step) {
        for (uint64_t b = 0; b < grid.Values; ++b) {
            for (uint64_t j = 0; j < grid.Values; ++j) {
                for (uint64_t k = 0; k < grid.Values; ++k) {
                    const Real X1 = static_cast<Real>(x1);
                    const Real Y1 = static_cast<Real>(b * step);
                    const Real X2 = static_cast<Real>(j * step + (j * step >= x1 ? 1 : 0));
                    const Real Y2 = static_cast<Real>(k * step + (k >= b ? 1 : 0));
                    const Real K = (Y1 - Y2) / (X1 - X2);
                    const Real B = Y1 - K * X1;
                    const size_t cell = b * grid.Values + x1 / step;
                    const Real checks[4][2] = {
                        {X1, (Y1 - B) / K}, {Y1, K * X1 + B}, {X2, (Y2 - B) / K}, {Y2, K * X2 + B}};
                    for (const auto& check : checks) {
                        const Real d = std::fabs(check[0] - check[1]);
                        count.Add(d, cell);
                        count.Over_Tolerance += d > 0.5 ? 1 : 0;
                    }
                }
            }
        }
    }
    return count;
}

// Line 1's points of an X1 range with the sweep's nudge of X2, and line 2 likewise, paired as the
// reference sweep pairs them: both slope tests passed, the larger of the two deviations.
template <class Real> cDirect_Count Count_Pairs(const cGrid& grid, uint64_t begin, uint64_t end)
{
    struct cKB {
        Real K;
        Real B;
        uint64_t X1;
        uint64_t Y1;
    };
    std::vector<cKB> lines;
    const uint64_t step = grid.Step;
    for (uint64_t x1 = begin; x1 < end; x1 += step) {
        for (uint64_t b = 0; b < grid.Values; ++b) {
            for (uint64_t j = 0; j < grid.Values; ++j) {
                for (uint64_t k = 0; k < grid.Values; ++k) {
                    const Real X1 = static_cast<Real>(x1);
                    const Real Y1 = static_cast<Real>(b * step);
                    const Real X2 = static_cast<Real>(j * step + (j * step >= x1 ? 1 : 0));
                    const Real Y2 = static_cast<Real>(k * step);
                    const Real K = (Y1 - Y2) / (X1 - X2);
                    lines.push_back({K, Y1 - K * X1, x1, b * step});
                }
            }
        }
    }
    cDirect_Count count;
    count.Heat.assign(size_t{grid.Values} * grid.Values, -1.0L);
    for (const cKB& one : lines) {
        for (const cKB& two : lines) {
            if (!(std::fabs(one.K - two.K) > 0.5) || !(std::fabs(two.K) > 0.5)) {
                continue;
            }
            const cIntersection_Of<Real> at = Intersect(one.K, one.B, two.K, two.B);
            const Real dx = std::fabs(at.Xa - at.Xb);
            const Real dy = std::fabs(at.Ya - at.Yb);
            count.Add(dx > dy ? dx : dy, one.Y1 / step * grid.Values + one.X1 / step);
            count.Over_Tolerance += (dx > 0.5 ? 1 : 0) + (dy > 0.5 ? 1 : 0);
        }
    }
    return count;
}

class Analysis : public ::testing::Test {
protected:
    // The workers of a `count`-way partition of the question, each run to its end with the
    // analysis on.
    std::vector<cWorker_Ptr>
    Run_Workers(const cQuestion& question, cMode mode, uint32_t count,
                cIntersection_Engine engine = cIntersection_Engine::Reference)
    {
        std::vector<cWorker_Ptr> workers;
        Run.State.Analysis_Worst_Binade.store(INT32_MIN);
        const float part_size_float = Part_Size_Float_For(question.Grid, count);
        for (uint32_t d = 0; d < count; ++d) {
            const cRange range = Partition(question.Grid, d, count, part_size_float);
            workers.push_back(
                Make_Worker(Run.State, question, mode, range.Begin, range.End, engine));
            workers.back()->Settings.Analysis = true;
            workers.back()->Settings.Analysis_Tail = Tail;
            Run_To_End(*workers.back());
        }
        return workers;
    }
    static std::vector<const cThread_Deviation_Lines*> Pointers(const std::vector<cWorker_Ptr>& all)
    {
        std::vector<const cThread_Deviation_Lines*> pointers;
        pointers.reserve(all.size());
        for (const cWorker_Ptr& worker : all) {
            pointers.push_back(worker.get());
        }
        return pointers;
    }
    cRecording_Services Services;
    cTest_Run Run;
    uint32_t Tail = 3;
};

// The map's cells against the direct count's row-major values, over the map's own columns.
void Expect_Heat_Map(const cHeat_Map& map, const cGrid& grid, const std::vector<long double>& heat)
{
    ASSERT_EQ(map.Y1.size(), grid.Values);
    ASSERT_EQ(map.Worst.size(), grid.Values);
    for (size_t row = 0; row < map.Y1.size(); ++row) {
        ASSERT_EQ(map.Worst[row].size(), map.X1.size());
        for (size_t column = 0; column < map.X1.size(); ++column) {
            const long double expected = heat[row * grid.Values + map.X1[column] / grid.Step];
            const std::optional<long double>& cell = map.Worst[row][column];
            if (expected < 0) {
                EXPECT_FALSE(cell.has_value()) << row << ", " << column;
            } else {
                ASSERT_TRUE(cell.has_value()) << row << ", " << column;
                EXPECT_EQ(*cell, expected) << row << ", " << column;
            }
        }
    }
}

const cQuestion Small_Questions[] = {
    {cPrecision::Extended_64, {8, 16200000}},
    {cPrecision::Double_53, {8, 16200000}},
    {cPrecision::Extended_64, {11, 16200001}},
    // Near 2^31 the 53-bit checks go over the tolerance.
    {cPrecision::Double_53, {9, 238609294}},
};

TEST_F(Analysis, LinesHistogramAndHeatMapMatchADirectCount)
{
    for (const cQuestion& question : Small_Questions) {
        SCOPED_TRACE(Name_Of(question));
        const auto workers = Run_Workers(question, cMode::Lines, 3);
        const cRun_Analysis analysis =
            Analyse_Run(Pointers(workers), cMode::Lines, cAnalysis_Options{}, false);
        const cDirect_Count direct =
            question.Precision == cPrecision::Double_53
                ? Count_Lines<double>(question.Grid, 0, question.Grid.Extent())
                : Count_Lines<long double>(question.Grid, 0, question.Grid.Extent());

        ASSERT_TRUE(analysis.Run.has_value());
        const cAnalysis& run = *analysis.Run;
        EXPECT_EQ(run.Mode, cMode::Lines);
        EXPECT_FALSE(run.Partial);
        EXPECT_FALSE(run.Tail.has_value());
        ASSERT_TRUE(run.Histogram.has_value());
        EXPECT_EQ(run.Histogram->Zero, direct.Zero);
        EXPECT_EQ(run.Histogram->Binades, direct.Binades);
        ASSERT_TRUE(run.Heat_Map.has_value());
        EXPECT_EQ(run.Heat_Map->X1.size(), question.Grid.Values);
        Expect_Heat_Map(*run.Heat_Map, question.Grid, direct.Heat);

        // Each worker's histogram is its own range's; the run's is their sum.
        uint64_t over = 0;
        for (size_t d = 0; d < workers.size(); ++d) {
            const cDirect_Count own =
                question.Precision == cPrecision::Double_53
                    ? Count_Lines<double>(question.Grid, workers[d]->Settings.Begin,
                                          workers[d]->Settings.End)
                    : Count_Lines<long double>(question.Grid, workers[d]->Settings.Begin,
                                               workers[d]->Settings.End);
            ASSERT_TRUE(analysis.Workers[d].has_value());
            EXPECT_EQ(analysis.Workers[d]->Histogram->Binades, own.Binades);
            EXPECT_EQ(analysis.Workers[d]->Histogram->Zero, own.Zero);
            Expect_Heat_Map(*analysis.Workers[d]->Heat_Map, question.Grid, own.Heat);
            EXPECT_EQ(workers[d]->Results.Over_Tolerance_Count, own.Over_Tolerance);
            over += own.Over_Tolerance;
        }
        if (question.Grid.Step == 238609294) {
            EXPECT_GT(over, 0u);
            EXPECT_GT(run.Histogram->Binades.rbegin()->first, -2);
        }
    }
}

// On the default question a check over the tolerance reads as the marker; the histogram takes
// the measured value.
TEST_F(Analysis, LinesHistogramBinsTheMeasuredValueNotTheMarker)
{
    cLine line(0.0L, 1.0L, 14e18L, 0.0L);
    cDeviation_Tally tally;
    line.Tally = &tally;
    ASSERT_FALSE(line.Calc_K_B(true));
    EXPECT_EQ(line.Deviation_Max, Over_Tolerance_Marker);
    uint64_t total = tally.Zero();
    int top = -100000;
    for (int k = cDeviation_Tally::Lowest_Binade; k <= cDeviation_Tally::Highest_Binade; ++k) {
        total += tally.Count_Of_Binade(k);
        if (tally.Count_Of_Binade(k) != 0) {
            top = k;
        }
    }
    EXPECT_EQ(total, 4u);
    EXPECT_LT(top, Binade_By_Frexp(Over_Tolerance_Marker));
    EXPECT_LT(tally.Cell_Worst, Over_Tolerance_Marker);
    EXPECT_GT(tally.Cell_Worst, 0.5L);
}

// The tail's binades from the run's worst down, every one present.
void Expect_Tail(const cTail& tail, const cDirect_Count& direct, int from, uint32_t depth)
{
    ASSERT_TRUE(tail.From.has_value());
    ASSERT_TRUE(tail.To.has_value());
    EXPECT_EQ(*tail.From, from);
    EXPECT_EQ(*tail.To, from - static_cast<int>(depth));
    EXPECT_EQ(tail.Binades.size(), depth + 1);
    for (int k = from; k >= from - static_cast<int>(depth); --k) {
        const auto found = direct.Binades.find(k);
        EXPECT_EQ(tail.Binades.at(k), found == direct.Binades.end() ? 0 : found->second) << k;
    }
}

template <class Real>
void Expect_Intersections_Match(const std::vector<cWorker_Ptr>& workers,
                                const cRun_Analysis& analysis, const cGrid& grid, uint32_t depth)
{
    std::vector<cDirect_Count> own;
    std::map<int, uint64_t> binades;
    std::vector<long double> heat(size_t{grid.Values} * grid.Values, -1.0L);
    for (const cWorker_Ptr& worker : workers) {
        own.push_back(Count_Pairs<Real>(grid, worker->Settings.Begin, worker->Settings.End));
        for (const auto& [k, count] : own.back().Binades) {
            binades[k] += count;
        }
        for (size_t i = 0; i < heat.size(); ++i) {
            heat[i] = std::max(heat[i], own.back().Heat[i]);
        }
    }
    ASSERT_FALSE(binades.empty());
    const int from = binades.rbegin()->first;
    cDirect_Count run;
    run.Binades = binades;

    ASSERT_TRUE(analysis.Run.has_value());
    EXPECT_EQ(analysis.Run->Mode, cMode::Intersections);
    EXPECT_FALSE(analysis.Run->Histogram.has_value());
    ASSERT_TRUE(analysis.Run->Tail.has_value());
    Expect_Tail(*analysis.Run->Tail, run, from, depth);
    Expect_Heat_Map(*analysis.Run->Heat_Map, grid, heat);
    for (size_t d = 0; d < workers.size(); ++d) {
        SCOPED_TRACE("worker " + std::to_string(d));
        const cAnalysis& worker = *analysis.Workers[d];
        // In the run's binades, not the worker's own.
        Expect_Tail(*worker.Tail, own[d], from, depth);
        Expect_Heat_Map(*worker.Heat_Map, grid, own[d].Heat);
        EXPECT_TRUE(workers[d]->Results.Over_Tolerance_Count_Known);
        EXPECT_EQ(workers[d]->Results.Over_Tolerance_Count, own[d].Over_Tolerance);
    }
}

TEST_F(Analysis, IntersectionsTailCountAndHeatMapMatchADirectCount)
{
    const cQuestion questions[] = {
        {cPrecision::Extended_64, {8, 16200000}},
        {cPrecision::Double_53, {8, 16200000}},
        // Values near 2^31 at 53 bits go over the tolerance.
        {cPrecision::Double_53, {8, 268435455}},
    };
    for (const cQuestion& question : questions) {
        SCOPED_TRACE(Name_Of(question));
        const auto workers = Run_Workers(question, cMode::Intersections, 3);
        uint64_t over = 0;
        for (const cWorker_Ptr& worker : workers) {
            over += worker->Results.Over_Tolerance_Count;
        }
        if (question.Precision == cPrecision::Double_53) {
            EXPECT_GT(over, 0u);
        }
        for (const uint32_t depth : {3u, 20u}) {
            cAnalysis_Options options;
            options.Tail = depth;
            const cRun_Analysis analysis =
                Analyse_Run(Pointers(workers), cMode::Intersections, options, false);
            if (question.Precision == cPrecision::Double_53) {
                Expect_Intersections_Match<double>(workers, analysis, question.Grid, depth);
            } else {
                Expect_Intersections_Match<long double>(workers, analysis, question.Grid, depth);
            }
        }
    }
    EXPECT_TRUE(Services.Messages().empty());
}

// The fast workers' analysis and records are the reference workers' of the same ranges, bit for
// bit: the run's tail, and each worker's tail, count over the tolerance, cells and record.
void Expect_Reference_Analysis(const cRun_Analysis& found, const cRun_Analysis& expected,
                               const std::vector<cWorker_Ptr>& fast,
                               const std::vector<cWorker_Ptr>& reference)
{
    ASSERT_TRUE(found.Run.has_value());
    EXPECT_FALSE(found.Run->Partial);
    EXPECT_EQ(found.Run->Tail->From, expected.Run->Tail->From);
    EXPECT_EQ(found.Run->Tail->Binades, expected.Run->Tail->Binades);
    for (size_t d = 0; d < fast.size(); ++d) {
        SCOPED_TRACE("worker " + std::to_string(d));
        EXPECT_EQ(found.Workers[d]->Tail->Binades, expected.Workers[d]->Tail->Binades);
        EXPECT_EQ(fast[d]->Results.Over_Tolerance_Count,
                  reference[d]->Results.Over_Tolerance_Count);
        EXPECT_TRUE(fast[d]->Results.Over_Tolerance_Count_Known);
        EXPECT_EQ(fast[d]->Results.Heat_Worst, reference[d]->Results.Heat_Worst);
        Expect_Same_Record(*fast[d], *reference[d]);
    }
}

// The fast engine's tail, count over the tolerance and heat map are the reference's, bit for bit,
// for the depths it was asked for.
TEST_F(Analysis, FastEngineGivesTheReferencesAnalysis)
{
    const cQuestion questions[] = {
        {cPrecision::Extended_64, {8, 16200000}},
        {cPrecision::Double_53, {9, 16200000}},
        {cPrecision::Double_53, {8, 268435455}},
    };
    for (const cQuestion& question : questions) {
        // The reference counts every pair whatever the depth.
        const auto reference =
            Run_Workers(question, cMode::Intersections, 3, cIntersection_Engine::Reference);
        for (const uint32_t depth : {1u, 6u}) {
            SCOPED_TRACE(Name_Of(question) + ", tail " + std::to_string(depth));
            Tail = depth;
            cAnalysis_Options options;
            options.Tail = depth;
            const auto fast =
                Run_Workers(question, cMode::Intersections, 3, cIntersection_Engine::Fast);
            const cRun_Analysis expected =
                Analyse_Run(Pointers(reference), cMode::Intersections, options, false);
            const cRun_Analysis found =
                Analyse_Run(Pointers(fast), cMode::Intersections, options, false);
            Expect_Reference_Analysis(found, expected, fast, reference);
        }
    }
    EXPECT_TRUE(Services.Messages().empty());
}

// Workers that share their calls (a run with the analysis) each end with their own range's
// results: here two idle workers (empty ranges, started first) help two busy ones, all running
// at once. Whether a helper gets a group before the owners have taken them all depends on the
// scheduler: the run is repeated until one has, each time with the reference's results.
TEST_F(Analysis, SharedCallsGiveTheReferencesAnalysis)
{
    const cQuestion questions[] = {
        {cPrecision::Extended_64, {8, 16200000}},
        {cPrecision::Double_53, {8, 268435455}},
    };
    cAnalysis_Options options;
    options.Sample = 0;
    for (const cQuestion& question : questions) {
        SCOPED_TRACE(Name_Of(question));
        const auto reference =
            Run_Workers(question, cMode::Intersections, 2, cIntersection_Engine::Reference);
        const cRun_Analysis expected =
            Analyse_Run(Pointers(reference), cMode::Intersections, options, false);
        const float part_size_float = Part_Size_Float_For(question.Grid, 2);
        const uint64_t helped = Run.State.Call_Board.Groups_Helped();
        for (int attempt = 0; attempt < 20 && Run.State.Call_Board.Groups_Helped() == helped;
             ++attempt) {
            Run.State.Analysis_Worst_Binade.store(INT32_MIN);
            std::vector<cWorker_Ptr> fast;
            for (uint32_t d = 0; d < 4; ++d) {
                const cRange range =
                    d < 2 ? Partition(question.Grid, d, 2, part_size_float) : cRange{0, 0};
                fast.push_back(Make_Worker(Run.State, question, cMode::Intersections, range.Begin,
                                           range.End, cIntersection_Engine::Fast));
                fast.back()->Settings.Analysis = true;
                fast.back()->Settings.Analysis_Tail = Tail;
            }
            Run_Sharing(fast);

            fast.resize(2);
            const cRun_Analysis found =
                Analyse_Run(Pointers(fast), cMode::Intersections, options, false);
            Expect_Reference_Analysis(found, expected, fast, reference);
        }
        EXPECT_GT(Run.State.Call_Board.Groups_Helped(), helped);
    }
}

// Identical lines 1 (here the same points given twice) count once per point in both engines.
TEST_F(Analysis, FastEngineCountsIdenticalLinesOneAsOften)
{
    const cQuestion question{cPrecision::Double_53, {8, 16200000}};
    std::vector<cLine_Point> points;
    Line1_Points_Of_Pass(question.Grid, 16200000.0L, points);
    points.resize(200);
    points.insert(points.end(), points.begin() + 40, points.begin() + 120);
    std::vector<cWorker_Ptr> workers;
    Run.State.Analysis_Worst_Binade.store(INT32_MIN);
    for (const cIntersection_Engine engine :
         {cIntersection_Engine::Reference, cIntersection_Engine::Fast}) {
        workers.push_back(
            Make_Worker(Run.State, question, cMode::Intersections, 0, 4 * 16200000, engine));
        workers.back()->Settings.Analysis_Tail = 20;
        workers.back()->Start_Analysis();
        ASSERT_TRUE(workers.back()->Sweep_Intersections(points));
    }
    const cDeviation_Tally& reference = *workers[0]->Results.Tally;
    const cDeviation_Tally& fast = *workers[1]->Results.Tally;
    int top = cDeviation_Tally::Highest_Binade;
    while (reference.Count_Of_Binade(top) == 0) {
        --top;
    }
    for (int k = top; k >= top - 20; --k) {
        EXPECT_EQ(fast.Count_Of_Binade(k), reference.Count_Of_Binade(k)) << k;
    }
    EXPECT_EQ(fast.Over_Tolerance, reference.Over_Tolerance);
    EXPECT_EQ(workers[1]->Results.Heat_Worst, workers[0]->Results.Heat_Worst);
}

// A worker stopped by a cancel marks every analysis of the run partial.
TEST_F(Analysis, CancelledWorkerMarksTheRunPartial)
{
    const cQuestion question{cPrecision::Extended_64, {8, 16200000}};
    Run.Cancel_Flag.store(1);
    const auto workers = Run_Workers(question, cMode::Intersections, 2);
    EXPECT_TRUE(workers[0]->Results.Analysis_Partial);
    cAnalysis_Options options;
    const cRun_Analysis analysis =
        Analyse_Run(Pointers(workers), cMode::Intersections, options, false);
    ASSERT_TRUE(analysis.Run.has_value());
    EXPECT_TRUE(analysis.Run->Partial);
    EXPECT_TRUE(analysis.Workers[1]->Partial);
    // Nothing was measured: an empty tail and empty cells.
    EXPECT_FALSE(analysis.Run->Tail->From.has_value());
    EXPECT_FALSE(analysis.Run->Heat_Map->Worst[0][0].has_value());
}

// A run with the analysis asked for hands it to the display with its details.
TEST_F(Analysis, LinesRunHandsItsAnalysisToTheDetails)
{
    cSession session(3, 1000);
    cSeries_Request request = Test_Request(cMode::Lines, {cPrecision::Extended_64, {20, 6480000}});
    request.Analysis = cAnalysis_Options{};
    cRecording_Display form;
    ASSERT_TRUE(Run_Search(form, session, request));
    const cRun_Details& details = session.Last_Run_Details;
    ASSERT_TRUE(details.Analysis.has_value());
    ASSERT_EQ(details.Worker_Analysis.size(), 3u);
    const cHistogram& histogram = *details.Analysis->Histogram;
    uint64_t total = histogram.Zero;
    for (const auto& [k, count] : histogram.Binades) {
        total += count;
    }
    // Four checks for every line of the grid: 20^4 lines.
    EXPECT_EQ(total, 4ull * 20 * 20 * 20 * 20);
    EXPECT_FALSE(details.Analysis->Partial);
    EXPECT_EQ(details.Analysis->Heat_Map->X1.size(), 20u);
    size_t columns = 0;
    for (const std::optional<cAnalysis>& worker : details.Worker_Analysis) {
        columns += worker->Heat_Map->X1.size();
    }
    EXPECT_EQ(columns, 20u);

    request.Analysis.reset();
    ASSERT_TRUE(Run_Search(form, session, request));
    EXPECT_FALSE(session.Last_Run_Details.Analysis.has_value());
}

// With its analysis a run shows the time it has left while its workers sweep, and clears it at
// its end; a plain run never writes it.
TEST_F(Analysis, RunWithItsAnalysisShowsTheTimeLeftAPlainRunDoesNot)
{
    cSession session(1, 1000);
    Services.Tick_Per_Read = 1000; // a second per reading of the clock
    cSeries_Request request =
        Test_Request(cMode::Intersections, {cPrecision::Extended_64, {6, 21600000}});
    for (const bool analysed : {false, true}) {
        if (analysed) {
            request.Analysis = cAnalysis_Options{};
            request.Analysis->Sample = 0;
        }
        cRecording_Display form;
        form.On_Process_Messages = [&] {
            const cThread_Deviation_Lines* worker = session.Threads[0];
            if (worker == nullptr) {
                return;
            }
            // The first pass waits for some progress, so that the estimate has it to go on.
            while (worker->Progress.Busy.load(std::memory_order_acquire) == 1 &&
                   worker->Progress.Percent.load(std::memory_order_relaxed) < 1) {
                std::this_thread::yield();
            }
            if (!analysed || !form.Caption(Label_Time_Left.Name).empty()) {
                Button_CancelClick(session);
            }
        };
        ASSERT_TRUE(Run_Search(form, session, request));
        const std::vector<std::string> writes = form.Writes_Starting("Label_Time_Left=");
        if (analysed) {
            ASSERT_FALSE(writes.empty());
            EXPECT_EQ(writes.front().rfind("Label_Time_Left=Осталось около ", 0), 0u)
                << writes.front();
            EXPECT_EQ(writes.back(), "Label_Time_Left=");
        } else {
            EXPECT_TRUE(writes.empty()) << writes.front();
        }
    }
}

} // namespace
