// The memory check's estimate against the real peak of linedrift-cli, run as a child process
// with 14 workers (its peak resident set from wait4): the small, a medium and the default grid,
// both precisions, plain and with the analysis (with and without its sample), both engines.
// Counters: the peak and the estimate (the child's resident set before any run, from a run of
// no runs, plus Run_Memory_Need), in MB, and their ratio, which the check keeps within 1 to 1.5.
#include "run/question_check.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace run;

extern char** environ;

namespace {

constexpr uint32_t Workers = 14;

// The child's peak resident set in bytes; its output goes to /dev/null.
uint64_t Peak_Of(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), LINEDRIFT_CLI_PATH);
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int error = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        return 0;
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    return static_cast<uint64_t>(usage.ru_maxrss) * 1024;
}

struct cCase {
    int32_t Mode;
    cPrecision Precision;
    cGrid Grid;
    bool Analysis;
    uint64_t Sample;
    cIntersection_Engine Engine;
    cMeasure Measure = cMeasure::Deviation;
};

void Estimate_Against_Peak(benchmark::State& state, cCase c)
{
    std::vector<std::string> arguments = {
        c.Mode == 0 ? "lines" : "intersections",
        "--workers",
        std::to_string(Workers),
        "--precision",
        c.Precision == cPrecision::Double_53 ? "53" : "64",
        "--grid-values",
        std::to_string(c.Grid.Values),
        "--grid-step",
        std::to_string(c.Grid.Step),
        "--engine",
        c.Engine == cIntersection_Engine::Fast ? "fast" : "reference",
        "--measure",
        c.Measure == cMeasure::Error_1 ? "error-1"
                                       : (c.Measure == cMeasure::Error_2 ? "error-2" : "deviation"),
        "--json"};
    if (c.Analysis) {
        arguments.insert(arguments.end(), {"--analysis", "--sample", std::to_string(c.Sample)});
    }
    std::vector<std::string> no_run = arguments;
    no_run.insert(no_run.end(), {"--runs", "0"});
    uint64_t peak = 0;
    uint64_t base = 0;
    for (auto _ : state) {
        base = Peak_Of(no_run);
        peak = Peak_Of(arguments);
    }
    const cQuestion question{c.Precision, c.Grid, c.Measure};
    const uint64_t estimate =
        base + Run_Memory_Need(question, c.Mode == 0 ? cMode::Lines : cMode::Intersections,
                               c.Engine, Workers, c.Analysis, c.Sample)
                   .Resident;
    state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["estimate_MB"] = static_cast<double>(estimate) / 1e6;
    state.counters["ratio"] =
        peak == 0 ? 0 : static_cast<double>(estimate) / static_cast<double>(peak);
}

constexpr cGrid Small{10, 12960000};
constexpr cGrid Medium{40, 3240000};
constexpr cGrid Default{60, 2160000};
constexpr auto Fast = cIntersection_Engine::Fast;
constexpr auto Reference = cIntersection_Engine::Reference;
constexpr auto P64 = cPrecision::Extended_64;
constexpr auto P53 = cPrecision::Double_53;

#define ESTIMATE(name, ...)                                                                        \
    BENCHMARK_CAPTURE(Estimate_Against_Peak, name, cCase{__VA_ARGS__})                             \
        ->Unit(benchmark::kMillisecond)                                                            \
        ->Iterations(1)

ESTIMATE(lines_default, 0, P64, Default, false, 0, Fast);
ESTIMATE(lines_default_analysis, 0, P64, Default, true, 0, Fast);
ESTIMATE(small_64, 1, P64, Small, false, 0, Fast);
ESTIMATE(small_64_analysis, 1, P64, Small, true, 1'000'000, Fast);
ESTIMATE(small_53_analysis, 1, P53, Small, true, 1'000'000, Fast);
ESTIMATE(medium_64, 1, P64, Medium, false, 0, Fast);
ESTIMATE(medium_53, 1, P53, Medium, false, 0, Fast);
ESTIMATE(medium_64_analysis, 1, P64, Medium, true, 1'000'000, Fast);
ESTIMATE(medium_53_analysis, 1, P53, Medium, true, 1'000'000, Fast);
ESTIMATE(small_64_reference_sample, 1, P64, Small, true, 1'000'000, Reference);
ESTIMATE(default_64, 1, P64, Default, false, 0, Fast);
ESTIMATE(default_53, 1, P53, Default, false, 0, Fast);
ESTIMATE(default_64_analysis_no_sample, 1, P64, Default, true, 0, Fast);
ESTIMATE(default_64_analysis, 1, P64, Default, true, 1'000'000, Fast);
ESTIMATE(default_53_analysis, 1, P53, Default, true, 1'000'000, Fast);
// The fast engine of an error measure.
ESTIMATE(errors_30_64, 1, P64, cGrid{30, 4320000}, false, 0, Fast, cMeasure::Error_1);
ESTIMATE(errors_30_53, 1, P53, cGrid{30, 4320000}, false, 0, Fast, cMeasure::Error_2);
// The largest sample: its memory beside the same run's without one (default_64_analysis).
ESTIMATE(default_64_analysis_largest_sample, 1, P64, Default, true, 100'000'000, Fast);

} // namespace

BENCHMARK_MAIN();
