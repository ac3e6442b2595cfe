#pragma once

#include "run/analysis.h"
#include "search/thread_deviation_lines.h"

#include <optional>
#include <span>
#include <vector>

// A run's analysis and its workers' (index d = panel row d; empty for a worker that tallied
// nothing, e.g. one that never started).
struct cRun_Analysis {
    std::optional<cAnalysis> Run;
    std::vector<std::optional<cAnalysis>> Workers;
};

// Builds the analyses from the workers' published tallies (every worker has cleared Busy).
// Lines mode: the histogram of every check deviation. Intersections mode: the tail of
// `options.Tail` + 1 binades from the run's worst down, the same binades for every worker (a
// worker whose deviations are all 0 has an empty tail). Both: the heat map, a worker's of its own
// X1 columns, the run's of all (the cells' maxima). `partial`: the run was cancelled or a worker
// failed; a worker's own flag says whether its sweep stopped early. The run's intersections
// analysis of a whole sweep also has the sample of `options.Sample` pairs under `options.Seed`.
cRun_Analysis Analyse_Run(std::span<const cThread_Deviation_Lines* const> workers, int32_t mode,
                          const cAnalysis_Options& options, bool partial);
