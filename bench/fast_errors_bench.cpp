// The fast engine of an error measure on one range of the default grid's 14-worker partition:
// the tables' build, then a sample of the range's line-1 points swept twice, the second time
// against the record the first one reached (near the range's final record), with the work per
// point (box bounds, candidates, exact steps), the candidates' share of the pairs, the
// cost per candidate and the time the whole range would take at that rate, in processor time.
// Arguments: the range (1 to 14), the formula (1 or 2), the precision (64 or 53).
#include "run/run_search.h"
#include "search/fast_errors.h"
#include "search/shared_state.h"

#include <benchmark/benchmark.h>
#include <ctime>
#include <vector>

using namespace search;
using namespace run;

namespace {

constexpr uint32_t Workers = 14;
constexpr size_t Sample_Points = 3000;

// A sink that keeps the record alone.
class cRecord_Sink final : public cPair_Sink {
public:
    const cPair_Record& Record() const override { return Pair; }
    void Set_Record(const cPair_Record& record, uint8_t) override { Pair = record; }
    const cExact_Error& Measure_Record() const override { return Exact; }
    void Set_Measure_Record(const cPair_Record& record, const cExact_Error& error, uint8_t) override
    {
        Pair = record;
        Exact = error;
    }
    const cTop_List& Top() const override { return List; }
    void Offer_Pair(const cEvaluated_Pair&) override {}
    void Offer_Measured_Pair(const cMeasured_Pair&) override {}
    std::vector<cTop_Entry*> Entries_Of_Call() override { return {}; }
    void Report(long double) override {}
    void Show_Progress(uint32_t) override {}
    const cAnalysis_Target* Analysis() override { return nullptr; }
    bool Shares_Calls() const override { return false; }
    bool Sweep_Every_Pair(std::span<const cLine_Point>) override { return true; }

    cPair_Record Pair;
    cExact_Error Exact;
    cTop_List List;
};

std::atomic<uint8_t> No_Cancel{0};

// The calling thread's processor time in seconds: the figures stay meaningful on a busy machine.
double Thread_Seconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void BM_Fast_Errors_Range(benchmark::State& state)
{
    const auto range_number = static_cast<uint32_t>(state.range(0));
    const cMeasure measure = state.range(1) == 2 ? cMeasure::Error_2 : cMeasure::Error_1;
    const cPrecision precision =
        state.range(2) == 53 ? cPrecision::Double_53 : cPrecision::Extended_64;
    const cGrid grid;
    const cRange range =
        Partition(grid, range_number - 1, Workers, Part_Size_Float_For(grid, Workers));
    // A stride sample over every pass of the range.
    std::vector<cLine_Point> all;
    std::vector<cLine_Point> pass;
    for (uint64_t x1 = range.Begin; x1 < range.End; x1 += grid.Step) {
        Line1_Points_Of_Pass(grid, static_cast<long double>(x1), pass);
        all.insert(all.end(), pass.begin(), pass.end());
    }
    std::vector<cLine_Point> sample;
    for (size_t i = 0; i < Sample_Points; ++i) {
        sample.push_back(all[(2 * i + 1) * all.size() / (2 * Sample_Points)]);
    }
    for (auto _ : state) {
        cRun_State run(No_Cancel);
        const auto built = Thread_Seconds();
        cFast_Errors engine({precision, grid, measure}, range.Begin, range.End, run);
        const auto start = Thread_Seconds();
        cRecord_Sink sink;
        engine.Sweep(sink, sample);
        const cFast_Errors::cStats first = engine.Stats();
        const auto second_start = Thread_Seconds();
        engine.Sweep(sink, sample);
        const auto end = Thread_Seconds();
        const cFast_Errors::cStats& all_stats = engine.Stats();
        const double seconds = end - second_start;
        const auto points = static_cast<double>(Sample_Points);
        const auto candidates = static_cast<double>(all_stats.Candidates - first.Candidates);
        const auto pairs = points * static_cast<double>(all_stats.Lines);
        state.counters["build_s"] = start - built;
        state.counters["lines"] = static_cast<double>(all_stats.Lines);
        state.counters["box_checks_per_point"] =
            static_cast<double>(all_stats.Box_Checks - first.Box_Checks) / points;
        state.counters["pair_checks_per_point"] =
            static_cast<double>(all_stats.Pair_Checks - first.Pair_Checks) / points;
        state.counters["candidates_per_point"] = candidates / points;
        state.counters["candidate_share"] = candidates / pairs;
        state.counters["exact_steps_per_point"] =
            static_cast<double>(all_stats.Exact_Steps - first.Exact_Steps) / points;
        state.counters["us_per_point"] = seconds / points * 1e6;
        state.counters["ns_per_candidate"] = candidates > 0 ? seconds / candidates * 1e9 : 0.0;
        state.counters["range_s_estimate"] = seconds / points * static_cast<double>(all.size());
        state.counters["record"] = static_cast<double>(sink.Pair.Deviation_Max);
    }
}

void Ranges(benchmark::internal::Benchmark* bench)
{
    for (int64_t precision : {64, 53}) {
        for (int64_t formula : {1, 2}) {
            for (int64_t range : {1, 7, 11, 14}) {
                bench->Args({range, formula, precision});
            }
        }
    }
}

BENCHMARK(BM_Fast_Errors_Range)->Apply(Ranges)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
