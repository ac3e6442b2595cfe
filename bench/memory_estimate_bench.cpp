// The memory check's estimate against the real peaks of linedrift-cli, run as a child process:
// the small, a medium and the default grid, both precisions, plain and with the analysis (with
// and without its sample), both engines, from 1 to 128 workers. The child is traced so that its
// peaks are read from /proc as it exits: the resident set (VmHWM) and the address space (VmPeak),
// which an address-space limit (ulimit -v) counts.
// Counters, in MB: each peak (the highest of three runs) and its estimate (what the child holds
// before any run, from a run of no runs, plus Run_Memory_Need's Resident or Address), and their
// ratios, which the check keeps within 1 to 1.5.
#include "platform/memory.h"
#include "run/question_check.h"
#include "run/run_sample.h"
#include "run/run_search.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace run;

namespace {

struct cPeaks {
    uint64_t Resident = 0;
    uint64_t Address = 0;
    int Exit_Code = -1;
};

// A "Key:   value kB" line of /proc/<pid>/status, in bytes.
uint64_t Status_Bytes(const std::string& status, const std::string& key)
{
    std::istringstream lines(status);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(key + ":", 0) == 0) {
            return std::stoull(line.substr(key.size() + 1)) * 1024;
        }
    }
    return 0;
}

// The child's peaks, read when it stops on its way out (its memory still mapped); its output
// goes to /dev/null.
cPeaks Peaks_Of(std::vector<std::string> arguments, uint64_t address_limit = 0)
{
    arguments.insert(arguments.begin(), LINEDRIFT_CLI_PATH);
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        if (address_limit != 0) {
            const rlimit limit{address_limit, address_limit};
            setrlimit(RLIMIT_AS, &limit);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    cPeaks peaks;
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) {
        return peaks;
    }
    ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL);
    ptrace(PTRACE_CONT, child, nullptr, nullptr);
    while (waitpid(child, &status, 0) == child && WIFSTOPPED(status)) {
        int signal = WSTOPSIG(status);
        if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
            std::ifstream file("/proc/" + std::to_string(child) + "/status");
            std::ostringstream text;
            text << file.rdbuf();
            peaks.Resident = Status_Bytes(text.str(), "VmHWM");
            peaks.Address = Status_Bytes(text.str(), "VmPeak");
            signal = 0;
        } else if (signal == SIGTRAP) {
            signal = 0;
        }
        ptrace(PTRACE_CONT, child, nullptr, signal);
    }
    peaks.Exit_Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return peaks;
}

constexpr int Runs = 3;

struct cCase {
    int32_t Mode;
    cPrecision Precision;
    cGrid Grid;
    bool Analysis;
    uint64_t Sample;
    cIntersection_Engine Engine;
    uint32_t Workers;
    cMeasure Measure = cMeasure::Deviation;
};

double Megabytes(uint64_t bytes)
{
    return static_cast<double>(bytes) / 1e6;
}

double Ratio(uint64_t estimate, uint64_t peak)
{
    return peak == 0 ? 0 : static_cast<double>(estimate) / static_cast<double>(peak);
}

void Estimate_Against_Peak(benchmark::State& state, cCase c)
{
    std::vector<std::string> arguments = {
        c.Mode == 0 ? "lines" : "intersections",
        "--workers",
        std::to_string(c.Workers),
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
    cPeaks peak;
    cPeaks base;
    for (auto _ : state) {
        base = Peaks_Of(no_run);
        // The workers' phases overlap as the threads are scheduled: the highest of a few runs.
        for (int run = 0; run < Runs; ++run) {
            const cPeaks one = Peaks_Of(arguments);
            peak.Resident = std::max(peak.Resident, one.Resident);
            peak.Address = std::max(peak.Address, one.Address);
        }
    }
    const cQuestion question{c.Precision, c.Grid, c.Measure};
    const cMemory_Need need =
        Run_Memory_Need(question, c.Mode == 0 ? cMode::Lines : cMode::Intersections, c.Engine,
                        c.Workers, c.Analysis, c.Sample);
    const uint64_t resident = base.Resident + need.Resident;
    const uint64_t address = base.Address + need.Address;
    state.counters["peak_MB"] = Megabytes(peak.Resident);
    state.counters["estimate_MB"] = Megabytes(resident);
    state.counters["ratio"] = Ratio(resident, peak.Resident);
    state.counters["vm_peak_MB"] = Megabytes(peak.Address);
    state.counters["vm_estimate_MB"] = Megabytes(address);
    state.counters["vm_ratio"] = Ratio(address, peak.Address);
    // The run under an address-space limit of the estimate (ulimit -v): 1 when it completes (its
    // exit code 0, or 1 for the reports of the default question), 0 when it is refused or fails.
    const int limited = Peaks_Of(arguments, address).Exit_Code;
    state.counters["runs_under_vm_estimate"] = limited == 0 || limited == 1 ? 1 : 0;
}

// The peak resident set of a child that runs `work` with the programs' malloc policy, above
// that of a child that does nothing.
template <class tWork> uint64_t Child_Peak(const tWork& work)
{
    const auto peak_of = [](const auto& body) -> uint64_t {
        const pid_t child = fork();
        if (child == 0) {
            platform::Return_Freed_Memory_Promptly();
            platform::Bound_Thread_Memory();
            body();
            _exit(0);
        }
        int status = 0;
        rusage usage{};
        if (child < 0 || wait4(child, &status, 0, &usage) != child) {
            return 0;
        }
        return static_cast<uint64_t>(usage.ru_maxrss) * 1024;
    };
    const uint64_t idle = peak_of([] {});
    const uint64_t busy = peak_of(work);
    return busy > idle ? busy - idle : 0;
}

// The sample alone on the default grid, as a run measures it after its sweep (with either
// engine: a reference-engine run of this grid holds little else): its peak against Sample_Bytes,
// which the check adds to the run's need; it stays under 500 MB at any size and worker count.
void Sample_Against_Peak(benchmark::State& state, cPrecision precision, uint32_t workers,
                         uint64_t size)
{
    const cQuestion question{precision, {60, 2160000}};
    const float part = Part_Size_Float_For(question.Grid, workers);
    std::vector<cSample_Range> ranges;
    for (uint32_t d = 0; d < workers; ++d) {
        const cRange range = Partition(question.Grid, d, workers, part);
        ranges.push_back({range.Begin, range.End});
    }
    uint64_t peak = 0;
    for (auto _ : state) {
        peak =
            Child_Peak([&] { benchmark::DoNotOptimize(Sample_Pairs(question, ranges, size, 1)); });
    }
    const uint64_t estimate = Sample_Bytes(question, ranges, size);
    state.counters["peak_MB"] = Megabytes(peak);
    state.counters["estimate_MB"] = Megabytes(estimate);
    state.counters["ratio"] = Ratio(estimate, peak);
}

#define SAMPLE(name, ...)                                                                          \
    BENCHMARK_CAPTURE(Sample_Against_Peak, name, __VA_ARGS__)                                      \
        ->Unit(benchmark::kMillisecond)                                                            \
        ->Iterations(1)

SAMPLE(default_64_w1, cPrecision::Extended_64, 1, 1'000'000);
SAMPLE(default_64_w14, cPrecision::Extended_64, 14, 1'000'000);
SAMPLE(default_53_w14, cPrecision::Double_53, 14, 1'000'000);
SAMPLE(default_64_w128, cPrecision::Extended_64, 128, 1'000'000);
SAMPLE(default_64_w14_largest, cPrecision::Extended_64, 14, 100'000'000);

constexpr cGrid Small{10, 12960000};
constexpr cGrid Grid16{16, 8100000};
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

// Each question at 14 workers.
ESTIMATE(lines_default, 0, P64, Default, false, 0, Fast, 14);
ESTIMATE(lines_default_analysis, 0, P64, Default, true, 0, Fast, 14);
ESTIMATE(small_64, 1, P64, Small, false, 0, Fast, 14);
ESTIMATE(small_64_analysis, 1, P64, Small, true, 1'000'000, Fast, 14);
ESTIMATE(small_53_analysis, 1, P53, Small, true, 1'000'000, Fast, 14);
ESTIMATE(medium_64, 1, P64, Medium, false, 0, Fast, 14);
ESTIMATE(medium_53, 1, P53, Medium, false, 0, Fast, 14);
ESTIMATE(medium_64_analysis, 1, P64, Medium, true, 1'000'000, Fast, 14);
ESTIMATE(medium_53_analysis, 1, P53, Medium, true, 1'000'000, Fast, 14);
ESTIMATE(small_64_reference, 1, P64, Small, false, 0, Reference, 14);
ESTIMATE(small_64_reference_sample, 1, P64, Small, true, 1'000'000, Reference, 14);
ESTIMATE(small_53_reference_sample, 1, P53, Small, true, 1'000'000, Reference, 14);
ESTIMATE(default_64, 1, P64, Default, false, 0, Fast, 14);
ESTIMATE(default_53, 1, P53, Default, false, 0, Fast, 14);
ESTIMATE(default_64_analysis_no_sample, 1, P64, Default, true, 0, Fast, 14);
ESTIMATE(default_64_analysis, 1, P64, Default, true, 1'000'000, Fast, 14);
ESTIMATE(default_53_analysis, 1, P53, Default, true, 1'000'000, Fast, 14);
// The fast engine of an error measure.
ESTIMATE(errors_30_64, 1, P64, cGrid{30, 4320000}, false, 0, Fast, 14, cMeasure::Error_1);
ESTIMATE(errors_30_53, 1, P53, cGrid{30, 4320000}, false, 0, Fast, 14, cMeasure::Error_2);
// The largest sample: its memory beside the same run's without one (default_64_analysis).
ESTIMATE(default_64_analysis_largest_sample, 1, P64, Default, true, 100'000'000, Fast, 14);

// The worker counts, where the threads' stacks and arenas weigh most.
ESTIMATE(small_64_w1, 1, P64, Small, false, 0, Fast, 1);
ESTIMATE(small_64_analysis_w128, 1, P64, Small, true, 1'000'000, Fast, 128);
ESTIMATE(small_64_reference_sample_w1, 1, P64, Small, true, 1'000'000, Reference, 1);
ESTIMATE(small_64_reference_sample_w128, 1, P64, Small, true, 1'000'000, Reference, 128);
ESTIMATE(grid16_64_reference_sample, 1, P64, Grid16, true, 1'000'000, Reference, 14);
ESTIMATE(grid16_53_reference_sample_w128, 1, P53, Grid16, true, 1'000'000, Reference, 128);
ESTIMATE(lines_default_w128, 0, P64, Default, false, 0, Fast, 128);
ESTIMATE(lines_default_analysis_w60, 0, P64, Default, true, 0, Fast, 60);
ESTIMATE(medium_64_w1, 1, P64, Medium, false, 0, Fast, 1);
ESTIMATE(medium_64_analysis_w30, 1, P64, Medium, true, 1'000'000, Fast, 30);
ESTIMATE(medium_53_analysis_w60, 1, P53, Medium, true, 1'000'000, Fast, 60);
ESTIMATE(medium_64_analysis_w128, 1, P64, Medium, true, 1'000'000, Fast, 128);
ESTIMATE(default_64_w30, 1, P64, Default, false, 0, Fast, 30);
ESTIMATE(default_64_w60, 1, P64, Default, false, 0, Fast, 60);
ESTIMATE(default_64_w128, 1, P64, Default, false, 0, Fast, 128);
ESTIMATE(default_53_w128, 1, P53, Default, false, 0, Fast, 128);
ESTIMATE(default_64_analysis_w60, 1, P64, Default, true, 1'000'000, Fast, 60);
ESTIMATE(default_64_analysis_w128, 1, P64, Default, true, 1'000'000, Fast, 128);
ESTIMATE(default_53_analysis_w128, 1, P53, Default, true, 1'000'000, Fast, 128);

} // namespace

BENCHMARK_MAIN();
