// Lines mode: one worker over chosen X1 ranges, and whole runs with one and with this machine's
// worker count, through the same run control as the programs (a silent display, no tone).

#include "platform/services.h"
#include "platform/system.h"
#include "run/caption_store.h"
#include "run/run_search.h"
#include "search/shared_state.h"
#include "support/quiet_services.h"

#include <benchmark/benchmark.h>
#include <thread>

using namespace search;
using namespace run;

namespace {

constexpr uint32_t D = 2160000;

// One worker sweeping the lines of one X1 value (216,000 lines).
void Lines_One_X1_Value(benchmark::State& state)
{
    platform::cScoped_Services services(Quiet_Services());
    const uint32_t x1 = static_cast<uint32_t>(state.range(0)) * D;
    for (auto _ : state) {
        std::atomic<uint8_t> cancel_flag{0};
        cRun_State run(cancel_flag);
        cThread_Deviation_Lines worker(true, run);
        worker.Settings.Mode = cMode::Lines;
        worker.Settings.Begin = x1;
        worker.Settings.End = x1 + D;
        worker.Progress.Busy.store(1);
        worker.Resume();
        while (worker.Progress.Busy.load(std::memory_order_acquire) != 0) {
            std::this_thread::yield();
        }
        benchmark::DoNotOptimize(worker.Results.Deviation_Max);
        worker.Release_And_Join();
    }
    state.SetItemsProcessed(state.iterations() * 216000);
}
BENCHMARK(Lines_One_X1_Value)->Arg(0)->Arg(30)->Arg(59)->Unit(benchmark::kMillisecond);

// A whole lines run of the grid (12,960,000 lines) with the given worker count.
void Lines_Whole_Run(benchmark::State& state)
{
    platform::cScoped_Services services(Quiet_Services());
    const uint32_t workers =
        state.range(0) == 0 ? Detect_Thread_Count() : static_cast<uint32_t>(state.range(0));
    if (state.range(0) == 0) {
        state.SetLabel(std::to_string(workers) + " workers (this machine)");
    }
    cSession session(workers, 1000000000);
    cSeries_Request request;
    request.Mode = cMode::Lines;
    cCaption_Store display;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Run_Search(display, session, request));
    }
    state.SetItemsProcessed(state.iterations() * 12960000);
}
BENCHMARK(Lines_Whole_Run)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// The same whole run with one worker, plain (0) and with the analysis (1): the histogram of every
// check deviation and the heat map. Target: the analysed run under twice the plain one.
void Lines_Whole_Run_Analysis(benchmark::State& state)
{
    platform::cScoped_Services services(Quiet_Services());
    cSession session(1, 1000000000);
    cSeries_Request request;
    request.Mode = cMode::Lines;
    if (state.range(0) != 0) {
        request.Analysis = cAnalysis_Options{};
    }
    cCaption_Store display;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Run_Search(display, session, request));
    }
    state.SetItemsProcessed(state.iterations() * 12960000);
}
BENCHMARK(Lines_Whole_Run_Analysis)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

} // namespace

BENCHMARK_MAIN();
