// A whole lines run and a whole intersections run on the default question with the worst ten
// listed, beside the plain run (--top 1), with 14 workers, through linedrift-cli's own entry (JSON
// to nowhere). The worst ten, with the fast engine bounding against the tenth entry, should cost
// under twice the plain run. The truths are computed after the run's timing and are included here.

#include "cli/run_cli.h"

#include <benchmark/benchmark.h>
#include <ostream>
#include <sstream>
#include <string>

using namespace cli;

namespace {

void Run_Of(benchmark::State& state, const char* mode)
{
    const std::string top = std::to_string(state.range(0));
    const char* argv[] = {"linedrift-cli", mode, "--workers", "14", "--top", top.c_str(), "--json"};
    for (auto _ : state) {
        std::ostringstream out;
        std::ostringstream err;
        const int code = Run_Cli(7, argv, out, err);
        if (code != 0) {
            state.SkipWithError("the run did not end with 0");
        }
        benchmark::DoNotOptimize(out.str().size());
    }
}

void Intersections_Run(benchmark::State& state)
{
    Run_Of(state, "intersections");
}

// The lines run measures each line's largest deviation for the list.
void Lines_Run(benchmark::State& state)
{
    Run_Of(state, "lines");
}

} // namespace

BENCHMARK(Lines_Run)->ArgName("top")->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Intersections_Run)
    ->ArgName("top")
    ->Arg(1)
    ->Arg(10)
    ->Unit(benchmark::kSecond)
    ->Iterations(3)
    ->UseRealTime();

BENCHMARK_MAIN();
