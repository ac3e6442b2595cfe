// The intersections analysis on one worker's range of the default grid (14-way partition), in
// both precisions: the range's sweep with the analysis on, beside a plain one, and a second
// sweep whose heat map starts from the first one's final cells, which shows how much of the work
// the bounds themselves need (the rest is the time the cells take to rise). The run's worst
// binade (2^-4 at 64 bits, 2^6 at 53) is given from the start, as the other workers of a whole
// run give it within its first moments. Counters: seconds, pairs evaluated, box and pair checks.

#include "run/run_search.h"
#include "search/fast_intersections.h"
#include "search/shared_state.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <string>
#include <vector>

using namespace search;
using namespace run;

namespace {

struct cSweep_Result {
    double Seconds = 0;
    cFast_Intersections::cStats Stats;
};

cSweep_Result Sweep_Range(cThread_Deviation_Lines& worker, const cQuestion& question)
{
    cFast_Intersections engine(question, worker.Settings.Begin, worker.Settings.End, worker.Run);
    std::vector<cLine_Point> points;
    const auto start = std::chrono::steady_clock::now();
    const long double step = question.Grid.Step;
    for (long double x1 = worker.Settings.Begin; x1 < static_cast<long double>(worker.Settings.End);
         x1 += step) {
        Line1_Points_Of_Pass(question.Grid, x1, points);
        engine.Sweep(worker, points);
    }
    const auto stop = std::chrono::steady_clock::now();
    return {std::chrono::duration<double>(stop - start).count(), engine.Stats()};
}

// Arguments: the range (of 14), the precision (64 or 53), 0 plain / 1 analysis / 2 analysis with
// the cells known.
void Analysis_Range(benchmark::State& state)
{
    cQuestion question = Default_Question;
    if (state.range(1) == 53) {
        question.Precision = cPrecision::Double_53;
    }
    const int mode = static_cast<int>(state.range(2));
    const cRange range = Partition(question.Grid, static_cast<uint32_t>(state.range(0)), 14,
                                   Part_Size_Float_For(question.Grid, 14));
    cSweep_Result result;
    for (auto _ : state) {
        std::atomic<uint8_t> cancel_flag{0};
        cRun_State run(cancel_flag);
        cThread_Deviation_Lines worker(true, run);
        worker.Settings.Mode = cMode::Intersections;
        worker.Settings.Begin = range.Begin;
        worker.Settings.End = range.End;
        worker.Settings.Engine = cIntersection_Engine::Fast;
        worker.Settings.Question = question;
        run.Analysis_Worst_Binade.store(question.Precision == cPrecision::Double_53 ? 6 : -4);
        if (mode >= 1) {
            worker.Start_Analysis();
        }
        result = Sweep_Range(worker, question);
        if (mode == 2) {
            const std::vector<long double> cells = worker.Results.Heat_Worst;
            worker.Results.Deviation_Max = 0;
            worker.Start_Analysis();
            worker.Results.Heat_Worst = cells;
            result = Sweep_Range(worker, question);
        }
    }
    state.counters["seconds"] = result.Seconds;
    state.counters["evaluated"] = static_cast<double>(result.Stats.Pair_Evaluations);
    state.counters["box_checks"] = static_cast<double>(result.Stats.Box_Checks);
    state.counters["pair_checks"] = static_cast<double>(result.Stats.Pair_Checks);
    static const char* const names[] = {"plain", "analysis", "analysis, cells known"};
    state.SetLabel(names[mode]);
}
BENCHMARK(Analysis_Range)
    ->ArgsProduct({{0, 2, 7, 13}, {64}, {0, 1, 2}})
    ->ArgsProduct({{2, 7}, {53}, {0, 1}})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

} // namespace

BENCHMARK_MAIN();
