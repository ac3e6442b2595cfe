#pragma once

#include "core/mode.h"
#include "core/question.h"

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace core {

// What a run's analysis found: plain values, filled by the workers and the run, read by the
// reports and the pictures.

// Counts by binade: key k counts the values d with 2^k <= d < 2^(k+1).
using cBinade_Counts = std::map<int, uint64_t>;

// Lines mode: every check deviation of the run by binade; exact zeros apart.
struct cHistogram {
    uint64_t Zero = 0;
    cBinade_Counts Binades;
};

// Intersections mode: exact counts of the pairs in every binade from From down to To
// (From >= To, every binade between present). Both bounds are empty for an empty tail (every
// deviation was 0).
struct cTail {
    std::optional<int> From;
    std::optional<int> To;
    cBinade_Counts Binades;
};

// The worst deviation per cell of first points (X1, Y1): Worst[row][column] belongs to Y1[row]
// and X1[column]; an empty cell (no pair or no line there) has no value.
struct cHeat_Map {
    std::vector<uint32_t> X1;
    std::vector<uint32_t> Y1;
    std::vector<std::vector<std::optional<long double>>> Worst;
};

// One formula's errors in ulps against the true intersection over the sampled pairs.
struct cFormula_Errors {
    uint64_t Zero = 0;
    cBinade_Counts Ulps;
    std::optional<long double> Median;
    std::optional<long double> Max;
};

// How many pairs had formula 1's or formula 2's coordinate nearer the truth, or both equally.
struct cNearer {
    uint64_t Formula_1 = 0;
    uint64_t Formula_2 = 0;
    uint64_t Tie = 0;
};

// The sampled body: Size pairs drawn uniformly under Seed.
struct cSample {
    uint64_t Size = 0;
    uint64_t Seed = 1;
    cFormula_Errors Formula_1;
    cFormula_Errors Formula_2;
    cNearer Nearer_X;
    cNearer Nearer_Y;
};

// One analysis: of a run or of one worker. The lines mode has a histogram, the intersections
// mode a tail and, when asked for, a sample; both have a heat map.
struct cAnalysis {
    cMode Mode = cMode::Lines;
    cQuestion Question;
    long double Tolerance = 0.5L;
    // Set after a cancel: every count covers only the work done.
    bool Partial = false;
    // A cancel stopped the run's sample while it was drawn or measured: there is none, while
    // the counts are whole.
    bool Sample_Stopped = false;
    std::optional<cHistogram> Histogram;
    std::optional<cTail> Tail;
    std::optional<cHeat_Map> Heat_Map;
    std::optional<cSample> Sample;
};

// What the next runs' analysis computes, when it is asked for.
struct cAnalysis_Options {
    static constexpr uint32_t Min_Tail = 1;
    static constexpr uint32_t Max_Tail = 20;
    static constexpr uint64_t Max_Sample = 100'000'000;

    // Binades of the intersections tail below the run's worst one.
    uint32_t Tail = 3;
    // Pairs of the sampled body (intersections mode); 0 draws none.
    uint64_t Sample = 1'000'000;
    uint64_t Seed = 1;
};

} // namespace core
