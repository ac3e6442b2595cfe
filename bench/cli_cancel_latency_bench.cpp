// How long a cancel takes to end a run, in every question, at every phase and worker count, with
// the priorities the programs set (so a starved interface thread shows):
// - Cancel_Command_Line: linedrift-cli as a child process, Ctrl-C (SIGINT) at the time, to its
//   exit (the signal's path, the teardown and the output included);
// - Cancel_Terminal_View: the Cancel button pressed from another thread, to the run's return,
//   through the terminal view (one pause per pass);
// - Cancel_Window_Polling: the same through a display that polls as the window does (10 ms after
//   every row, so add one pass: rows x 10 ms).
// Arguments: the question (Questions below), the workers (1, 14, 60, 128) and the time of the
// cancel in ms after the start (30: workers starting, tables built; 300: tables, the first calls;
// 1000 and 3000: the sweep, at 1 worker still the tables). Counters: cancel_ms, and ended_first
// (1: the run ended before the cancel, no time to show). The sample's stop is measured by
// sample_bench. One iteration each; real sleeps. LINEDRIFT_CLI=path runs another linedrift-cli.

#include "cli/terminal_view.h"
#include "platform/clock.h"
#include "platform/services.h"
#include "platform/system.h"
#include "run/caption_store.h"
#include "run/run_search.h"

#include <array>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <ostream>
#include <spawn.h>
#include <streambuf>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

using namespace run;
using namespace cli;

namespace {

using cClock = std::chrono::steady_clock;

struct cQuestion_Case {
    const char* Name;
    cMode Mode;
    cIntersection_Engine Engine;
    cPrecision Precision;
    bool Analysis;
};

// Each question's phases: the fast engine's tables, its calls and walks (the analysis's too), the
// reference sweep and the lines sweep.
constexpr std::array<cQuestion_Case, 7> Questions{{
    {"fast 64", cMode::Intersections, cIntersection_Engine::Fast, cPrecision::Extended_64, false},
    {"fast 53", cMode::Intersections, cIntersection_Engine::Fast, cPrecision::Double_53, false},
    {"fast 64 analysis", cMode::Intersections, cIntersection_Engine::Fast, cPrecision::Extended_64,
     true},
    {"fast 53 analysis", cMode::Intersections, cIntersection_Engine::Fast, cPrecision::Double_53,
     true},
    {"reference 64", cMode::Intersections, cIntersection_Engine::Reference, cPrecision::Extended_64,
     false},
    {"lines 64", cMode::Lines, cIntersection_Engine::Fast, cPrecision::Extended_64, false},
    {"lines 53 analysis", cMode::Lines, cIntersection_Engine::Fast, cPrecision::Double_53, true},
}};

// The real clock, sleeps and priorities; no tone, no boxes.
platform::cServices Quiet_Services()
{
    platform::cServices services = platform::Default_Services();
    services.Beep = [](unsigned, unsigned) {};
    services.Message_Box = [](const std::string&, const std::string&) {};
    services.Message_Box_No_Wait = [](const std::string&, const std::string&) {};
    return services;
}

class cDiscard : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
};

double Milliseconds(cClock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

void Report(benchmark::State& state, const cQuestion_Case& question, bool ended_first,
            double cancel_ms)
{
    state.SetLabel(question.Name);
    state.counters["cancel_ms"] = ended_first ? 0.0 : cancel_ms;
    state.counters["ended_first"] = ended_first ? 1 : 0;
}

void Cancel_With(benchmark::State& state, bool terminal)
{
    const cQuestion_Case& question = Questions.at(static_cast<size_t>(state.range(0)));
    const platform::cScoped_Services services(Quiet_Services());
    const auto workers = static_cast<uint32_t>(state.range(1));
    cSession session(workers, platform::Query_Performance_Frequency());
    cSeries_Request request;
    request.Mode = question.Mode;
    request.Engine = question.Engine;
    request.Question.Precision = question.Precision;
    if (question.Analysis) {
        request.Analysis.emplace();
        request.Analysis->Sample = 0;
    }
    cDiscard discard;
    std::ostream null(&discard);
    cTerminal_View view({.Mode = question.Mode, .Print_Runs = false, .Progress = false}, session,
                        null, null);
    cCaption_Store window;
    cDisplay& display = terminal ? static_cast<cDisplay&>(view) : window;
    const auto cancel_after = std::chrono::milliseconds(state.range(2));
    double cancel_ms = 0;
    bool ended_first = false;
    for (auto _ : state) {
        std::atomic<cClock::rep> pressed{0};
        std::thread canceller([&] {
            // At the workers' priority, or it would press the button late.
            platform::Apply_Thread_Time_Critical();
            std::this_thread::sleep_for(cancel_after);
            pressed.store(cClock::now().time_since_epoch().count());
            Button_CancelClick(session);
        });
        benchmark::DoNotOptimize(Run_Search(display, session, request));
        const cClock::time_point ended = cClock::now();
        canceller.join();
        const cClock::time_point at{cClock::duration(pressed.load())};
        ended_first = ended < at;
        cancel_ms = Milliseconds(ended - at);
    }
    Report(state, question, ended_first, cancel_ms);
}

void Cancel_Terminal_View(benchmark::State& state)
{
    Cancel_With(state, true);
}

void Cancel_Window_Polling(benchmark::State& state)
{
    Cancel_With(state, false);
}

// Starts linedrift-cli (the build's, or LINEDRIFT_CLI's to compare another build side by side)
// with its output thrown away; returns its process id.
pid_t Start_Cli(const cQuestion_Case& question, uint32_t workers)
{
    const char* other = std::getenv("LINEDRIFT_CLI");
    std::vector<std::string> arguments = {
        other != nullptr ? other : LINEDRIFT_CLI_PATH,
        question.Mode == cMode::Lines ? "lines" : "intersections",
        "--workers",
        std::to_string(workers),
        "--precision",
        question.Precision == cPrecision::Double_53 ? "53" : "64",
        "--engine",
        question.Engine == cIntersection_Engine::Reference ? "reference" : "fast"};
    if (question.Analysis) {
        arguments.insert(arguments.end(), {"--analysis", "--sample", "0"});
    }
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

void Cancel_Command_Line(benchmark::State& state)
{
    const cQuestion_Case& question = Questions.at(static_cast<size_t>(state.range(0)));
    const auto workers = static_cast<uint32_t>(state.range(1));
    const auto cancel_after = std::chrono::milliseconds(state.range(2));
    double cancel_ms = 0;
    bool ended_first = false;
    // The measuring thread at the workers' priority: a starved one would signal and see the exit
    // late. (It stays there: the benchmark's own threads change nothing else.)
    platform::Apply_Thread_Time_Critical();
    for (auto _ : state) {
        const pid_t pid = Start_Cli(question, workers);
        if (pid < 0) {
            state.SkipWithError("linedrift-cli could not be started");
            return;
        }
        const cClock::time_point started = cClock::now();
        // The time of the Ctrl-C, or of the exit when that came first.
        cClock::time_point at = started + cancel_after;
        int status = 0;
        bool signalled = false;
        for (;;) {
            if (waitpid(pid, &status, WNOHANG) == pid) {
                break;
            }
            if (!signalled && cClock::now() >= at) {
                at = cClock::now();
                kill(pid, SIGINT);
                signalled = true;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        const cClock::time_point ended = cClock::now();
        ended_first = !signalled;
        cancel_ms = Milliseconds(ended - at);
    }
    Report(state, question, ended_first, cancel_ms);
}

void Cases(benchmark::internal::Benchmark* bench)
{
    for (int64_t question = 0; question < static_cast<int64_t>(Questions.size()); ++question) {
        for (const int64_t workers : {1, 14, 60, 128}) {
            for (const int64_t at : {30, 300, 1000, 3000}) {
                bench->Args({question, workers, at});
            }
        }
    }
    bench->ArgNames({"question", "workers", "cancel_at_ms"})
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1);
}

BENCHMARK(Cancel_Command_Line)->Apply(Cases);
BENCHMARK(Cancel_Terminal_View)->Apply(Cases);
BENCHMARK(Cancel_Window_Polling)->Apply(Cases);

} // namespace
BENCHMARK_MAIN();
