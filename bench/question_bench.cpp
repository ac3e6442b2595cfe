// Questions beside the default one: 53-bit and 64-bit side by side on the default grid, the
// 53-bit lines sweep of the whole axis in one worker, and the larger grid of 100 values of
// 1,296,000 (the default grid's extent). Whole runs are the workers of a partition started
// together, as a run starts them, without the window's polling.

#include "platform/services.h"
#include "run/run_search.h"
#include "search/fast_intersections.h"
#include "search/shared_state.h"
#include "support/quiet_services.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

using namespace search;
using namespace run;

namespace {

double Peak_Rss_Megabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

cQuestion Question_Of(const benchmark::State& state)
{
    const cPrecision precision =
        state.range(0) == 53 ? cPrecision::Double_53 : cPrecision::Extended_64;
    return {precision,
            {static_cast<uint32_t>(state.range(1)), static_cast<uint32_t>(state.range(2))}};
}

struct cRun_Result {
    long double Deviation = 0.0L;
    bool Over = false;
    uint64_t Over_Count = 0;
    uint64_t Estimated_Bytes = 0;
};

// All workers of the partition for `count` workers started at once; returns when all have
// published.
cRun_Result Run_Workers(const cQuestion& question, cMode mode, uint32_t count)
{
    std::atomic<uint8_t> cancel_flag{0};
    cRun_State run(cancel_flag);
    cRun_Result result;
    const float part_size_float = Part_Size_Float_For(question.Grid, count);
    std::vector<std::unique_ptr<cThread_Deviation_Lines>> workers;
    for (uint32_t d = 0; d < count; ++d) {
        const cRange range = Partition(question.Grid, d, count, part_size_float);
        auto worker = std::make_unique<cThread_Deviation_Lines>(true, run);
        worker->Settings.Mode = mode;
        worker->Settings.Number = static_cast<int32_t>(d + 1);
        worker->Settings.Begin = range.Begin;
        worker->Settings.End = range.End;
        worker->Settings.Question = question;
        worker->Settings.Engine = cIntersection_Engine::Fast;
        worker->Progress.Busy.store(1);
        result.Estimated_Bytes += Fast_Intersections_Bytes(question.Grid, range.Begin, range.End);
        workers.push_back(std::move(worker));
    }
    for (auto& worker : workers) {
        worker->Resume();
    }
    for (auto& worker : workers) {
        while (worker->Progress.Busy.load(std::memory_order_acquire) != 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        result.Over = result.Over || worker->Results.Over_Tolerance;
        result.Over_Count += worker->Results.Over_Tolerance_Count;
    }
    for (auto& worker : workers) {
        worker->Release_And_Join(); // before the vector deletes them
    }
    result.Deviation = run.Copy_Deviation_Max_Global().Deviation;
    return result;
}

void Label(benchmark::State& state, const cQuestion& question, const cRun_Result& result,
           uint32_t workers)
{
    char label[160];
    std::snprintf(label, sizeof label, "%d bits, %u x %u, %u workers, deviation %.6Lg%s",
                  static_cast<int>(question.Precision), question.Grid.Values, question.Grid.Step,
                  workers, result.Deviation, result.Over ? " (over)" : "");
    state.SetLabel(label);
}

// A whole intersections run of the question with 14 workers (this 15-processor machine's
// default), fast engine.
void Intersections_Run(benchmark::State& state)
{
    platform::cScoped_Services services(Quiet_Services());
    const cQuestion question = Question_Of(state);
    const uint32_t workers = static_cast<uint32_t>(state.range(3));
    cRun_Result result;
    for (auto _ : state) {
        result = Run_Workers(question, cMode::Intersections, workers);
    }
    Label(state, question, result, workers);
    state.counters["rss_peak_MB"] = Peak_Rss_Megabytes();
    state.counters["estimate_MB"] = static_cast<double>(result.Estimated_Bytes) / 1048576.0;
}
// 53 bits beside 64 on the default grid.
BENCHMARK(Intersections_Run)
    ->Args({64, 60, 2160000, 14})
    ->Args({53, 60, 2160000, 14})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);
// The larger grid: 100 values over the default grid's extent (run alone for its peak memory:
// --benchmark_filter=Intersections_Large).
void Intersections_Large(benchmark::State& state)
{
    Intersections_Run(state);
}
BENCHMARK(Intersections_Large)
    ->Args({64, 100, 1296000, 14})
    ->Args({53, 100, 1296000, 14})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

// One worker's lines sweep of the whole axis.
void Lines_Whole_Axis(benchmark::State& state)
{
    platform::cScoped_Services services(Quiet_Services());
    const cQuestion question = Question_Of(state);
    cRun_Result result;
    for (auto _ : state) {
        result = Run_Workers(question, cMode::Lines, 1);
    }
    Label(state, question, result, 1);
    state.counters["over_tolerance"] = static_cast<double>(result.Over_Count);
    state.SetItemsProcessed(state.iterations() *
                            static_cast<int64_t>(question.Grid.Values * question.Grid.Values *
                                                 question.Grid.Values * question.Grid.Values));
}
BENCHMARK(Lines_Whole_Axis)
    ->Args({64, 60, 2160000})
    ->Args({53, 60, 2160000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

} // namespace

BENCHMARK_MAIN();
