// The command line's polling: a whole lines run and a cancelled intersections run with many
// workers, through the terminal view (one pause per pass) and through a display that polls as
// the window does (10 ms after every row). Real sleeps: the polling is what is measured.

#include "cli/terminal_view.h"
#include "platform/clock.h"
#include "platform/services.h"
#include "run/caption_store.h"
#include "run/run_search.h"
#include "search/shared_state.h"

#include <benchmark/benchmark.h>
#include <ostream>
#include <streambuf>
#include <thread>

using namespace search;
using namespace run;
using namespace cli;

namespace {

platform::cServices Silent_Services()
{
    platform::cServices services;
    services.Beep = [](unsigned, unsigned) {};
    services.Set_Priority_Class = [](bool) {};
    services.Set_Thread_Time_Critical = [] {};
    return services;
}

class cDiscard : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
};

// The session of state.range(0) workers.
std::unique_ptr<cSession> Session_Of(const benchmark::State& state)
{
    return std::make_unique<cSession>(static_cast<uint32_t>(state.range(0)),
                                      platform::Query_Performance_Frequency());
}

// Runs one run of `mode` in `session` on the given display; with `cancel_after_ms` the Cancel
// button is pressed from another thread after that long.
void Run_With(benchmark::State& state, cSession& session, cDisplay& display, cMode mode,
              unsigned cancel_after_ms)
{
    const platform::cScoped_Services services(Silent_Services());
    cSeries_Request request;
    request.Mode = mode;
    request.Engine = cIntersection_Engine::Fast;
    for (auto _ : state) {
        std::thread canceller;
        if (cancel_after_ms != 0) {
            canceller = std::thread([cancel_after_ms, &session] {
                std::this_thread::sleep_for(std::chrono::milliseconds(cancel_after_ms));
                Button_CancelClick(session);
            });
        }
        benchmark::DoNotOptimize(Run_Search(display, session, request));
        if (canceller.joinable()) {
            canceller.join();
        }
    }
}

void Lines_Run_Terminal_View(benchmark::State& state)
{
    cDiscard discard;
    std::ostream null(&discard);
    const auto session = Session_Of(state);
    cTerminal_View view({.Mode = cMode::Lines, .Print_Runs = false, .Progress = false}, *session,
                        null, null);
    Run_With(state, *session, view, cMode::Lines, 0);
}

void Lines_Run_Window_Polling(benchmark::State& state)
{
    const auto session = Session_Of(state);
    cCaption_Store display;
    Run_With(state, *session, display, cMode::Lines, 0);
}

// The time from the start to the end of a run cancelled after 100 ms: the cancel itself is
// this less 100 ms (plus the fast engine's table building, which also sees the flag).
void Cancelled_Intersections_Terminal_View(benchmark::State& state)
{
    cDiscard discard;
    std::ostream null(&discard);
    const auto session = Session_Of(state);
    cTerminal_View view({.Mode = cMode::Intersections, .Print_Runs = false, .Progress = false},
                        *session, null, null);
    Run_With(state, *session, view, cMode::Intersections, 100);
}

void Cancelled_Intersections_Window_Polling(benchmark::State& state)
{
    const auto session = Session_Of(state);
    cCaption_Store display;
    Run_With(state, *session, display, cMode::Intersections, 100);
}

BENCHMARK(Lines_Run_Terminal_View)
    ->Arg(14)
    ->Arg(128)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(Lines_Run_Window_Polling)
    ->Arg(14)
    ->Arg(128)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(Cancelled_Intersections_Terminal_View)
    ->Arg(14)
    ->Arg(128)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(Cancelled_Intersections_Window_Polling)
    ->Arg(14)
    ->Arg(128)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

} // namespace
BENCHMARK_MAIN();
