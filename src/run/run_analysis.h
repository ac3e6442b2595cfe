#pragma once

#include "core/analysis.h"
#include "run/run_sample.h"
#include "search/thread_deviation_lines.h"

#include <optional>
#include <span>
#include <vector>

namespace run {
using namespace core;
using namespace search;

// A run's analysis and its workers' (index d = panel row d; empty for a worker that tallied
// nothing, e.g. one that never started).
struct cRun_Analysis {
    std::optional<cAnalysis> Run;
    std::vector<std::optional<cAnalysis>> Workers;
    // The workers' ranges when the run's analysis is to have a sample (an intersections sweep
    // that was whole), else empty: the run measures it after its timing (Sample_Pairs).
    std::vector<cSample_Range> Sample_Ranges;
};

// Builds the analyses from the workers' published tallies (every worker has cleared Busy).
// Lines mode: the histogram of every check deviation. Intersections mode: the tail of
// `options.Tail` + 1 binades from the run's worst down, the same binades for every worker (a
// worker whose deviations are all 0 has an empty tail). Both: the heat map, a worker's of its own
// X1 columns, the run's of all (the cells' maxima). `partial`: the run was cancelled or a worker
// failed; a worker's own flag says whether its sweep stopped early. The sample is not drawn here:
// Sample_Ranges says whether the run's analysis gets one.
cRun_Analysis Analyse_Run(std::span<const cThread_Deviation_Lines* const> workers, cMode mode,
                          const cAnalysis_Options& options, bool partial);

} // namespace run
