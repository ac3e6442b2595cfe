#pragma once

#include <cstdint>

namespace search {

// What the fast engine did over a worker's range, for benchmarks: work counters, and the time of
// each phase summed over its calls (one clock reading per phase and call, none per pair).
struct cFast_Stats {
    uint64_t Lines = 0;       // lines 2 of the range
    uint64_t Candidates = 0;  // kept after the slope test against zero and deduplication
    uint64_t Points = 0;      // line-1 points swept (identical ones counted once)
    uint64_t Box_Checks = 0;  // box bounds computed
    uint64_t Pair_Checks = 0; // pair bounds computed
    uint64_t Pair_Evaluations = 0;

    uint64_t Calls = 0;
    uint64_t Points_Helped = 0; // of Points, swept by other workers of the run
    // Nanoseconds: the tables' build, each call's preparation of its points, the probe, the walk
    // of the call's groups by its owner, the wait for its helpers and their merge, and the
    // publication of the call's record and reports.
    uint64_t Build_Ns = 0;
    uint64_t Prepare_Ns = 0;
    uint64_t Probe_Ns = 0;
    uint64_t Walk_Ns = 0;
    uint64_t Join_Ns = 0;
    uint64_t Publish_Ns = 0;

    // Adds a walk's counters (a walk builds no tables and keeps no time).
    void Add_Walk(const cFast_Stats& walk)
    {
        Points += walk.Points;
        Box_Checks += walk.Box_Checks;
        Pair_Checks += walk.Pair_Checks;
        Pair_Evaluations += walk.Pair_Evaluations;
    }
};

} // namespace search
