#pragma once

#include "run/analysis.h"
#include "search/thread_deviation_lines.h"

#include <cstdint>
#include <span>
#include <vector>

// The sampled body of an intersections run: pairs drawn uniformly from the pairs the reference
// sweep evaluates (both slope tests passed; identical lines as often as the sweep meets them).

// One worker's range of first X1 values: Begin, Begin + D, ... below End.
struct cSample_Range {
    uint32_t Begin = 0;
    uint32_t End = 0;
};

// A drawn pair: line 1 and line 2 as the sweep's pair step sees them.
struct cSampled_Pair {
    cLine_Point Line_1;
    cLine_Point Line_2;
};

// Draws `size` pairs under `seed`: each range its share in proportion to its evaluated pairs
// (largest remainders, the lower range first on a tie), by std::mt19937_64 seeded from the seed
// and the range's index, with replacement. One thread per range. Result [r]: range r's pairs in
// the order of their draw index.
std::vector<std::vector<cSampled_Pair>> Draw_Pairs(const cQuestion& question,
                                                   std::span<const cSample_Range> ranges,
                                                   uint64_t size, uint64_t seed);

// Draws as Draw_Pairs and measures every pair against its truth on the ranges' threads: both
// formulas' errors in ulps (a formula's error is the larger of its X and Y errors), their
// medians and maxima, and which formula is nearer in X and in Y.
cSample Sample_Pairs(const cQuestion& question, std::span<const cSample_Range> ranges,
                     uint64_t size, uint64_t seed);
