// The memory check's estimate against the real peaks of linedrift-cli, run as a child process:
// the small, a medium and the default grid, both precisions, plain and with the analysis (with
// and without its sample), both engines, from 1 to 128 workers. The child is traced so that its
// peaks are read from /proc as it exits: the resident set (VmHWM) and the address space (VmPeak),
// which an address-space limit (ulimit -v) counts.
// Counters, in MB: each peak and its estimate (what the child holds before any run, from a run of
// no runs, plus Run_Memory_Need's Resident or Address), and their ratios, which the check keeps
// within 1 to 1.5.
#include "run/question_check.h"

#include <benchmark/benchmark.h>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace run;

namespace {

struct cPeaks {
    uint64_t Resident = 0;
    uint64_t Address = 0;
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
cPeaks Peaks_Of(std::vector<std::string> arguments)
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
    return peaks;
}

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
        peak = Peaks_Of(arguments);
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
