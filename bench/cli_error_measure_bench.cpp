// Whole runs of the error measures on the default grid with 14 workers, through linedrift-cli's
// own entry (JSON to nowhere): each formula at 64 and 53 bits, without the analysis and with it
// (tail 3, the count over 0.5 and the heat map, no sample), with the processor time the run took
// beside its wall time.
// Arguments: the formula (1 or 2), the precision (64 or 53), the analysis (0 or 1).

#include "cli/run_cli.h"

#include <benchmark/benchmark.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <vector>

using namespace cli;

namespace {

double Process_Seconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void Error_Measure_Run(benchmark::State& state)
{
    const std::string measure = state.range(0) == 2 ? "error-2" : "error-1";
    const std::string precision = std::to_string(state.range(1));
    std::vector<const char*> argv = {
        "linedrift-cli", "intersections", "--workers",       "14",    "--measure",
        measure.c_str(), "--precision",   precision.c_str(), "--json"};
    if (state.range(2) != 0) {
        for (const char* word : {"--analysis", "--sample", "0"}) {
            argv.push_back(word);
        }
    }
    double processor = 0.0;
    for (auto _ : state) {
        std::ostringstream out;
        std::ostringstream err;
        const double before = Process_Seconds();
        // 1: an error over 0.5 was found, as at 53 bits.
        const int code = Run_Cli(static_cast<int>(argv.size()), argv.data(), out, err);
        processor += Process_Seconds() - before;
        if (code != 0 && code != 1) {
            state.SkipWithError("the run did not end with 0 or 1");
        }
        benchmark::DoNotOptimize(out.str().size());
    }
    state.counters["processor_s"] = processor / static_cast<double>(state.iterations());
}

} // namespace

BENCHMARK(Error_Measure_Run)
    ->ArgNames({"formula", "bits", "analysis"})
    ->ArgsProduct({{1, 2}, {64, 53}, {0, 1}})
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

BENCHMARK_MAIN();
