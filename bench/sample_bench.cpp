// The sampled body (none, then 1,000,000 pairs) on the default question with 14 workers: the draw
// over every evaluated pair and each pair's exact truth.
#include "run/run_sample.h"
#include "run/run_search.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace {

void Sample_Default_Question(benchmark::State& state)
{
    const cQuestion question = Default_Question;
    constexpr uint32_t workers = 14;
    const float part = Part_Size_Float_For(question.Grid, workers);
    std::vector<cSample_Range> ranges;
    for (uint32_t d = 0; d < workers; ++d) {
        const cRange range = Partition(question.Grid, d, workers, part);
        ranges.push_back({range.Begin, range.End});
    }
    for (auto _ : state) {
        const cSample sample =
            Sample_Pairs(question, ranges, static_cast<uint64_t>(state.range(0)), 1);
        benchmark::DoNotOptimize(sample.Formula_1.Max);
    }
}
// Without pairs: the draw's tables alone.
BENCHMARK(Sample_Default_Question)
    ->Arg(0)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

BENCHMARK_MAIN();
