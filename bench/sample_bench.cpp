// The sampled body (none, then 1,000,000 pairs) on the default question with 14 workers: the draw
// over every evaluated pair and each pair's exact truth; called, and as the run measures it, on
// a job of its own polled every 10 ms; and a cancel of the largest sample in each of its phases.
#include "run/run_sample.h"
#include "run/run_search.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <thread>
#include <vector>

using namespace run;

namespace {

std::vector<cSample_Range> Default_Ranges()
{
    constexpr uint32_t workers = 14;
    const float part = Part_Size_Float_For(Default_Question.Grid, workers);
    std::vector<cSample_Range> ranges;
    for (uint32_t d = 0; d < workers; ++d) {
        const cRange range = Partition(Default_Question.Grid, d, workers, part);
        ranges.push_back({range.Begin, range.End});
    }
    return ranges;
}

void Sample_Default_Question(benchmark::State& state)
{
    const cQuestion question = Default_Question;
    const std::vector<cSample_Range> ranges = Default_Ranges();
    for (auto _ : state) {
        const cSample sample =
            Sample_Pairs(question, ranges, static_cast<uint64_t>(state.range(0)), 1);
        benchmark::DoNotOptimize(sample.Formula_1.Max);
    }
}
// None draws nothing; 1,000,000 pairs take the tables, one pass and the medians kept in memory.
BENCHMARK(Sample_Default_Question)
    ->Arg(0)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void Sample_Job_Polled(benchmark::State& state)
{
    for (auto _ : state) {
        cSample_Job job(Default_Question, Default_Ranges(), static_cast<uint64_t>(state.range(0)),
                        1);
        while (!job.Done()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        const std::optional<cSample> sample = job.Take();
        benchmark::DoNotOptimize(sample->Formula_1.Max);
    }
}
BENCHMARK(Sample_Job_Polled)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(1);

// A cancel in each phase of the largest sample: the time from the stop to the job's end (the
// counter stop_ms), what the window waits after its Cancel or a close. Argument: the percent
// shown when it is stopped: 0 while the tables are built, 1 in the first pass over the draws, 51
// in the second (the pass that finds the medians).
void Sample_Job_Stopped(benchmark::State& state)
{
    const auto at_percent = static_cast<uint32_t>(state.range(0));
    double stop_ms = 0;
    for (auto _ : state) {
        cSample_Job job(Default_Question, Default_Ranges(), cAnalysis_Options::Max_Sample, 1);
        if (at_percent == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        while (job.Percent() < at_percent && !job.Done()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const auto stop = std::chrono::steady_clock::now();
        job.Stop();
        while (!job.Done()) {
            std::this_thread::yield();
        }
        stop_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - stop)
                      .count();
        benchmark::DoNotOptimize(job.Take());
    }
    state.counters["stop_ms"] = stop_ms;
}
BENCHMARK(Sample_Job_Stopped)
    ->Arg(0)
    ->Arg(1)
    ->Arg(51)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

BENCHMARK_MAIN();
