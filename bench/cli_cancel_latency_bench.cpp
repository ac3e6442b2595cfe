// How long a cancel takes to end a run: the time from the Cancel button (pressed from another
// thread) to the run's return, through the terminal view (the command line: one pause per pass)
// and through a display that polls as the window does (10 ms after every row). Arguments: the
// precision (64 or 53), the analysis (0 off, 1 on, without its sample, whose stop the sample's
// bench measures), the workers and the time of the cancel in ms (300: while the fast engine's
// tables are built; 3000: in the sweep). Counter cancel_ms; real sleeps, the polling is measured.

#include "cli/terminal_view.h"
#include "platform/clock.h"
#include "platform/services.h"
#include "run/caption_store.h"
#include "run/run_search.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <ostream>
#include <streambuf>
#include <thread>

using namespace run;
using namespace cli;

namespace {

using cClock = std::chrono::steady_clock;

platform::cServices Silent_Services()
{
    platform::cServices services;
    services.Beep = [](unsigned, unsigned) {};
    services.Set_Priority_Class = [](bool) {};
    services.Set_Thread_Time_Critical = [] {};
    services.Message_Box = [](const std::string&, const std::string&) {};
    return services;
}

class cDiscard : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
};

void Cancel_With(benchmark::State& state, bool terminal)
{
    const platform::cScoped_Services services(Silent_Services());
    const auto workers = static_cast<uint32_t>(state.range(2));
    cSession session(workers, platform::Query_Performance_Frequency());
    cSeries_Request request;
    request.Mode = cMode::Intersections;
    request.Engine = cIntersection_Engine::Fast;
    request.Question.Precision =
        state.range(0) == 53 ? cPrecision::Double_53 : cPrecision::Extended_64;
    if (state.range(1) != 0) {
        request.Analysis.emplace();
        request.Analysis->Sample = 0;
    }
    cDiscard discard;
    std::ostream null(&discard);
    cTerminal_View view({.Mode = cMode::Intersections, .Print_Runs = false, .Progress = false},
                        session, null, null);
    cCaption_Store window;
    cDisplay& display = terminal ? static_cast<cDisplay&>(view) : window;
    const auto cancel_after = std::chrono::milliseconds(state.range(3));
    double cancel_ms = 0;
    bool ended_first = false;
    for (auto _ : state) {
        std::atomic<cClock::rep> pressed{0};
        std::thread canceller([&] {
            std::this_thread::sleep_for(cancel_after);
            pressed.store(cClock::now().time_since_epoch().count());
            Button_CancelClick(session);
        });
        benchmark::DoNotOptimize(Run_Search(display, session, request));
        const auto ended = cClock::now().time_since_epoch().count();
        canceller.join();
        // A run that ended before the press was not cancelled: no time to show.
        ended_first = pressed.load() == 0 || ended < pressed.load();
        cancel_ms = ended_first ? 0.0
                                : static_cast<double>(ended - pressed.load()) * 1e3 *
                                      static_cast<double>(cClock::period::num) /
                                      static_cast<double>(cClock::period::den);
    }
    state.counters["cancel_ms"] = cancel_ms;
    state.counters["ended_first"] = ended_first ? 1 : 0;
}

void Cancel_Terminal_View(benchmark::State& state)
{
    Cancel_With(state, true);
}

void Cancel_Window_Polling(benchmark::State& state)
{
    Cancel_With(state, false);
}

void Cases(benchmark::internal::Benchmark* bench)
{
    for (const int64_t precision : {64, 53}) {
        for (const int64_t analysis : {0, 1}) {
            for (const int64_t workers : {14, 128}) {
                for (const int64_t at : {300, 3000}) {
                    bench->Args({precision, analysis, workers, at});
                }
            }
        }
    }
    bench->ArgNames({"bits", "analysis", "workers", "cancel_at_ms"})
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1);
}

BENCHMARK(Cancel_Terminal_View)->Apply(Cases);
BENCHMARK(Cancel_Window_Polling)->Apply(Cases);

} // namespace
BENCHMARK_MAIN();
