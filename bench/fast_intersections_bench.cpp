// The intersections mode: both engines side by side on the same X1 ranges. The reference engine
// is measured on a few line-1 points of each range (reference pairs per second, and from that
// the time of its whole range); the fast engine sweeps the whole range (its own time, the pairs
// it covers per second, its table memory and the process's peak memory so far), and whole runs
// go through the same run control as the programs.

#include "platform/clock.h"
#include "platform/services.h"
#include "run/caption_store.h"
#include "run/run_search.h"
#include "search/fast_intersections.h"
#include "search/shared_state.h"
#include "support/quiet_services.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

using namespace search;
using namespace run;

namespace {

constexpr uint32_t D = 2160000;
constexpr long double Dl = 2160000.0L;
constexpr double Pairs_Per_Point_Per_Value = 216000.0;

double Peak_Rss_Megabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

double Ms(uint64_t nanoseconds)
{
    return static_cast<double>(nanoseconds) / 1e6;
}

// The phases' times (seconds) and the work counters as the benchmark's counters.
void Phase_Counters(benchmark::State& state, const cFast_Stats& stats)
{
    state.counters["build_s"] = Ms(stats.Build_Ns) / 1e3;
    state.counters["prepare_s"] = Ms(stats.Prepare_Ns) / 1e3;
    state.counters["probe_s"] = Ms(stats.Probe_Ns) / 1e3;
    state.counters["walk_s"] = Ms(stats.Walk_Ns) / 1e3;
    state.counters["join_s"] = Ms(stats.Join_Ns) / 1e3;
    state.counters["publish_s"] = Ms(stats.Publish_Ns) / 1e3;
    state.counters["evaluated"] = static_cast<double>(stats.Pair_Evaluations);
    state.counters["box_checks"] = static_cast<double>(stats.Box_Checks);
}

// The line-1 points of the X1 pass at x1, in sweep order, as the frame builds them.
std::vector<cLine_Point> Pass_Points(long double x1)
{
    std::vector<cLine_Point> points;
    Line1_Points_Of_Pass(cGrid{}, x1, points);
    return points;
}

// The run the benchmark's own workers belong to; never cancelled.
std::atomic<uint8_t> No_Cancel{0};
cRun_State Bench_Run(No_Cancel);

std::unique_ptr<cThread_Deviation_Lines> Make_Worker(cIntersection_Engine engine, uint32_t begin,
                                                     uint32_t end)
{
    auto worker = std::make_unique<cThread_Deviation_Lines>(true, Bench_Run);
    worker->Settings.Mode = cMode::Intersections;
    worker->Settings.Begin = begin;
    worker->Settings.End = end;
    worker->Settings.Engine = engine;
    return worker;
}

// Reference pairs per second over [begin, end): a few line-1 points spread over its first pass.
double Reference_Pair_Rate(uint32_t begin, uint32_t end, size_t point_count)
{
    const std::vector<cLine_Point> pass = Pass_Points(static_cast<long double>(begin));
    std::vector<cLine_Point> points;
    for (size_t i = 0; i < point_count; ++i) {
        points.push_back(pass[(i * 2 + 1) * pass.size() / (2 * point_count)]);
    }
    auto worker = Make_Worker(cIntersection_Engine::Reference, begin, end);
    const auto start = std::chrono::steady_clock::now();
    worker->Sweep_Intersections(points);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Whole grid values of X1 in the range.
    const uint32_t whole_values = (end - begin) / D;
    const double values = static_cast<double>(whole_values);
    return static_cast<double>(point_count) * values * Pairs_Per_Point_Per_Value / seconds;
}

// One worker's whole range with the fast engine, pass by pass as the worker's frame does it.
void Sweep_Range_Fast(benchmark::State& state, uint32_t begin, uint32_t end)
{
    // Whole grid values of X1 in the range.
    const uint32_t whole_values = (end - begin) / D;
    const double values = static_cast<double>(whole_values);
    const double pairs = values * values * 216000.0 * Pairs_Per_Point_Per_Value;
    cFast_Intersections::cStats stats;
    size_t memory = 0;
    long double deviation = 0.0L;
    for (auto _ : state) {
        auto worker = Make_Worker(cIntersection_Engine::Fast, begin, end);
        cFast_Intersections engine(Default_Question, begin, end, Bench_Run);
        for (long double x1 = begin; x1 < static_cast<long double>(end); x1 = x1 + Dl) {
            engine.Sweep(*worker, Pass_Points(x1));
        }
        stats = engine.Stats();
        memory = engine.Memory_Bytes();
        deviation = worker->Results.Deviation_Max;
    }
    const double rate = Reference_Pair_Rate(begin, end, values > 10 ? 1 : 4);
    state.counters["pairs_per_s"] = benchmark::Counter(
        pairs * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["ref_pairs_per_s"] = rate;
    state.counters["ref_est_s"] = pairs / rate;
    Phase_Counters(state, stats);
    state.counters["tables_MB"] = static_cast<double>(memory) / 1048576.0;
    state.counters["rss_peak_MB"] = Peak_Rss_Megabytes();
    char label[64];
    std::snprintf(label, sizeof label, "deviation %.6Lg", deviation);
    state.SetLabel(label);
}

// One X1 value: [x1, x1 + D).
void Fast_One_Value(benchmark::State& state)
{
    const uint32_t x1 = static_cast<uint32_t>(state.range(0)) * D;
    Sweep_Range_Fast(state, x1, x1 + D);
}
BENCHMARK(Fast_One_Value)
    ->Arg(0)
    ->Arg(1)
    ->Arg(30)
    ->Arg(59)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Worker d of the partition for the given worker count (14: this 15-processor machine's default).
void Fast_Partition_Range(benchmark::State& state)
{
    const uint32_t workers = static_cast<uint32_t>(state.range(0));
    const cRange range = Partition(cGrid{}, static_cast<uint32_t>(state.range(1)), workers,
                                   Part_Size_Float_For(cGrid{}, workers));
    Sweep_Range_Fast(state, range.Begin, range.End);
}
BENCHMARK(Fast_Partition_Range)
    ->Args({14, 0})
    ->Args({14, 1})
    ->Args({14, 7})
    ->Args({14, 13})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The whole axis in one worker (what a two-processor machine runs).
void Fast_Whole_Axis(benchmark::State& state)
{
    Sweep_Range_Fast(state, 0, 60 * D);
}
BENCHMARK(Fast_Whole_Axis)->Unit(benchmark::kSecond)->Iterations(1);

// A display that keeps each finished worker's range and fast-engine phases.
class cPhase_Display : public cCaption_Store {
public:
    struct cRow {
        uint32_t Begin = 0;
        uint32_t End = 0;
        double Seconds = 0.0;
        cFast_Stats Stats;
    };
    std::vector<cRow> Rows;

    void Worker_Finished(unsigned row, const cThread_Deviation_Lines& worker) override
    {
        if (Rows.size() <= row) {
            Rows.resize(row + 1);
        }
        const double ticks =
            static_cast<double>(worker.Results.Time_End - worker.Results.Time_Begin);
        Rows[row] = {worker.Settings.Begin, worker.Settings.End,
                     ticks / static_cast<double>(platform::Query_Performance_Frequency()),
                     worker.Results.Fast_Stats};
    }
};

// The phases per range (milliseconds of each worker's own calls; a helper's walk of another
// range's groups shows in that range's counters, its wait in the owner's join), and their sums
// over the ranges as the benchmark's counters (seconds).
void Report_Phases(benchmark::State& state, const cPhase_Display& display)
{
    std::printf("%5s %12s %9s %8s %8s %8s %8s %8s %8s %12s %12s %10s %10s\n", "range", "begin",
                "worker_ms", "build", "prepare", "probe", "walk", "join", "publish", "evaluations",
                "box_checks", "points", "helped");
    cFast_Stats total;
    double slowest = 0.0;
    for (size_t i = 0; i < display.Rows.size(); ++i) {
        const cPhase_Display::cRow& row = display.Rows[i];
        const cFast_Stats& s = row.Stats;
        std::printf("%5zu %12u %9.1f %8.1f %8.1f %8.1f %8.1f %8.1f %8.1f %12llu %12llu %10llu "
                    "%10llu\n",
                    i + 1, row.Begin, row.Seconds * 1e3, Ms(s.Build_Ns), Ms(s.Prepare_Ns),
                    Ms(s.Probe_Ns), Ms(s.Walk_Ns), Ms(s.Join_Ns), Ms(s.Publish_Ns),
                    static_cast<unsigned long long>(s.Pair_Evaluations),
                    static_cast<unsigned long long>(s.Box_Checks),
                    static_cast<unsigned long long>(s.Points),
                    static_cast<unsigned long long>(s.Points_Helped));
        slowest = std::max(slowest, row.Seconds);
        total.Build_Ns += s.Build_Ns;
        total.Prepare_Ns += s.Prepare_Ns;
        total.Probe_Ns += s.Probe_Ns;
        total.Walk_Ns += s.Walk_Ns;
        total.Join_Ns += s.Join_Ns;
        total.Publish_Ns += s.Publish_Ns;
        total.Pair_Evaluations += s.Pair_Evaluations;
        total.Box_Checks += s.Box_Checks;
        total.Points_Helped += s.Points_Helped;
    }
    std::fflush(stdout);
    state.counters["slowest_worker_s"] = slowest;
    Phase_Counters(state, total);
    state.counters["helped"] = static_cast<double>(total.Points_Helped);
}

// A whole intersections run with the fast engine through the run control; 0 = this machine's
// default worker count. Prints the phases of every range.
void Fast_Whole_Run(benchmark::State& state)
{
    platform::cScoped_Services services(Quiet_Services());
    const uint32_t workers =
        state.range(0) == 0 ? Detect_Thread_Count() : static_cast<uint32_t>(state.range(0));
    cSession session(workers, 1000000000);
    state.SetLabel(std::to_string(session.Thread_Count) + " workers");
    cSeries_Request request;
    request.Mode = cMode::Intersections;
    request.Engine = cIntersection_Engine::Fast;
    cPhase_Display display;
    for (auto _ : state) {
        display.Rows.clear();
        benchmark::DoNotOptimize(Run_Search(display, session, request));
    }
    state.counters["rss_peak_MB"] = Peak_Rss_Megabytes();
    Report_Phases(state, display);
}
BENCHMARK(Fast_Whole_Run)
    ->Arg(0)
    ->Arg(3)
    ->Arg(30)
    ->Arg(60)
    ->Arg(128)
    ->Arg(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

// A whole run with 14 workers, plain (tail 0) and with the analysis (tail 3, the default, or 6):
// the tail, the exact count over the tolerance and the heat map, no sample; the second argument
// is the precision. Targets: under 10x the plain run with tail 3, under 50x with tail 6, and at
// 53 bits (where the exact count over the tolerance means evaluating every pair whose bound
// reaches 0.5) under 10 minutes.
void Fast_Whole_Run_Analysis(benchmark::State& state)
{
    platform::cScoped_Services services(Quiet_Services());
    cSession session(14, 1000000000);
    cSeries_Request request;
    request.Mode = cMode::Intersections;
    request.Engine = cIntersection_Engine::Fast;
    if (state.range(0) != 0) {
        request.Analysis = cAnalysis_Options{};
        request.Analysis->Tail = static_cast<uint32_t>(state.range(0));
        request.Analysis->Sample = 0;
    }
    if (state.range(1) == 53) {
        request.Question.Precision = cPrecision::Double_53;
    }
    cPhase_Display display;
    for (auto _ : state) {
        display.Rows.clear();
        benchmark::DoNotOptimize(Run_Search(display, session, request));
    }
    Report_Phases(state, display);
    state.SetLabel(
        (state.range(0) == 0 ? std::string("plain") : "tail " + std::to_string(state.range(0))) +
        ", " + std::to_string(state.range(1)) + " bits");
}
BENCHMARK(Fast_Whole_Run_Analysis)
    ->Args({0, 64})
    ->Args({3, 64})
    ->Args({6, 64})
    ->Args({0, 53})
    ->Args({3, 53})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace

BENCHMARK_MAIN();
