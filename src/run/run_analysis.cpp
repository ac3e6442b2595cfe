#include "run/run_analysis.h"

#include <algorithm>

namespace run {
using namespace core;
using namespace search;

namespace {

// The highest binade with a count, or none when every deviation was 0.
std::optional<int> Top_Binade(const cDeviation_Tally& tally)
{
    for (int k = cDeviation_Tally::Highest_Binade; k >= cDeviation_Tally::Lowest_Binade; --k) {
        if (tally.Count_Of_Binade(k) != 0) {
            return k;
        }
    }
    return std::nullopt;
}

cHistogram Histogram_Of(const cDeviation_Tally& tally)
{
    cHistogram histogram;
    histogram.Zero = tally.Zero();
    for (int k = cDeviation_Tally::Lowest_Binade; k <= cDeviation_Tally::Highest_Binade; ++k) {
        if (const uint64_t count = tally.Count_Of_Binade(k); count != 0) {
            histogram.Binades[k] = count;
        }
    }
    return histogram;
}

cTail Tail_Of(const cDeviation_Tally& tally, std::optional<int> from, uint32_t depth)
{
    cTail tail;
    if (!from || !Top_Binade(tally)) {
        return tail;
    }
    tail.From = *from;
    tail.To = *from - static_cast<int>(depth);
    for (int k = *tail.From; k >= *tail.To; --k) {
        tail.Binades[k] = tally.Count_Of_Binade(k);
    }
    return tail;
}

// The heat map of the X1 columns [first, last] of an N x N grid of cells, from row-major worst
// values (-1: no deviation in the cell).
cHeat_Map Heat_Map_Of(const cGrid& grid, uint32_t first, uint32_t last,
                      const std::vector<long double>& worst)
{
    cHeat_Map map;
    for (uint32_t column = first; column <= last; ++column) {
        map.X1.push_back(column * grid.Step);
    }
    for (uint32_t row = 0; row < grid.Values; ++row) {
        map.Y1.push_back(row * grid.Step);
    }
    map.Worst.resize(grid.Values);
    for (uint32_t row = 0; row < grid.Values; ++row) {
        for (uint32_t column = first; column <= last; ++column) {
            const long double value = worst[size_t{row} * grid.Values + column];
            map.Worst[row].push_back(value < 0 ? std::nullopt : std::optional<long double>(value));
        }
    }
    return map;
}

// A worker's analysis on `base` (its mode, question and partial mark): its histogram or its tail
// in the run's binades (from `run_top`), and the heat map of its own X1 columns.
cAnalysis Worker_Analysis(const cThread_Deviation_Lines& worker, cAnalysis analysis,
                          std::optional<int> run_top, const cAnalysis_Options& options)
{
    const cGrid& grid = analysis.Question.Grid;
    if (analysis.Mode == cMode::Lines) {
        analysis.Histogram = Histogram_Of(*worker.Results.Tally);
    } else {
        analysis.Tail = Tail_Of(*worker.Results.Tally, run_top, options.Tail);
    }
    // A worker's columns are its X1 values Begin, Begin + D, ... below End.
    if (worker.Settings.Begin < worker.Settings.End) {
        analysis.Heat_Map =
            Heat_Map_Of(grid, worker.Settings.Begin / grid.Step,
                        (worker.Settings.End - 1) / grid.Step, worker.Results.Heat_Worst);
    } else {
        analysis.Heat_Map = cHeat_Map{};
    }
    return analysis;
}

} // namespace

cRun_Analysis Analyse_Run(std::span<const cThread_Deviation_Lines* const> workers, cMode mode,
                          const cAnalysis_Options& options, bool partial)
{
    cRun_Analysis result;
    result.Workers.resize(workers.size());
    const cThread_Deviation_Lines* first = nullptr;
    for (const cThread_Deviation_Lines* worker : workers) {
        if (worker && worker->Results.Tally && !first) {
            first = worker;
        }
    }
    if (!first) {
        return result;
    }

    const cQuestion question = first->Settings.Question;
    const cGrid& grid = question.Grid;
    cDeviation_Tally sum;
    std::vector<long double> heat(size_t{grid.Values} * grid.Values, -1.0L);
    for (const cThread_Deviation_Lines* worker : workers) {
        if (!worker || !worker->Results.Tally) {
            continue;
        }
        sum.Add_Counts(*worker->Results.Tally);
        for (size_t i = 0; i < heat.size(); ++i) {
            heat[i] = std::max(heat[i], worker->Results.Heat_Worst[i]);
        }
        partial = partial || worker->Results.Analysis_Partial;
    }
    const std::optional<int> run_top = Top_Binade(sum);

    // After a cancel every count of the run is marked partial.
    const auto base = [&] {
        cAnalysis analysis;
        analysis.Mode = mode;
        analysis.Question = question;
        analysis.Tolerance = Tolerance;
        analysis.Partial = partial;
        return analysis;
    };
    for (size_t d = 0; d < workers.size(); ++d) {
        if (workers[d] && workers[d]->Results.Tally) {
            result.Workers[d] = Worker_Analysis(*workers[d], base(), run_top, options);
        }
    }
    cAnalysis& run = result.Run.emplace(base());
    if (mode == cMode::Lines) {
        run.Histogram = Histogram_Of(sum);
    } else {
        run.Tail = Tail_Of(sum, run_top, options.Tail);
    }
    run.Heat_Map = Heat_Map_Of(grid, 0, grid.Values - 1, heat);
    // The sampled body draws from every pair the sweep evaluates: only of a whole sweep.
    if (mode == cMode::Intersections && !partial) {
        for (const cThread_Deviation_Lines* worker : workers) {
            if (worker) {
                result.Sample_Ranges.push_back({worker->Settings.Begin, worker->Settings.End});
            }
        }
    }
    return result;
}

} // namespace run
