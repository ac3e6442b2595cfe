#pragma once

#include "core/analysis.h"
#include "search/thread_deviation_lines.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <stop_token>
#include <thread>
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
// The same, ending early with none once `stop` is requested (seen within a pair's truth, a
// pass of a range's table or 65,536 draws). Each measured pair adds 1 to `measured`, when given.
// A sample that is not stopped is the one above, to the last bit.
std::optional<cSample> Sample_Pairs(const cQuestion& question,
                                    std::span<const cSample_Range> ranges, uint64_t size,
                                    uint64_t seed, std::stop_token stop,
                                    std::atomic<uint64_t>* measured);

// The sample computed on a thread of its own (and the ranges' threads) while its owner goes on:
// the owner polls Done, may Stop it, and takes the result. Destroying a job stops it and waits
// for its threads.
class cSample_Job {
public:
    // Starts at once; throws std::system_error when no thread can be started.
    cSample_Job(const cQuestion& question, std::vector<cSample_Range> ranges, uint64_t size,
                uint64_t seed);
    ~cSample_Job();
    cSample_Job(const cSample_Job&) = delete;
    cSample_Job& operator=(const cSample_Job&) = delete;

    // The sample (or its failure) is ready: Take returns without waiting.
    bool Done() const;
    // Asks the threads to stop; they end within a pair's truth or so. Safe to call twice.
    void Stop();
    // Pairs measured so far, in percent of the size (0 for a size of 0).
    uint32_t Percent() const;
    // Waits for the end (at once after Done): the sample, or none when it was stopped. Rethrows
    // the sampling's failure (a failed allocation, say). Once only.
    std::optional<cSample> Take();

private:
    const uint64_t Size;
    std::atomic<uint64_t> Measured{0};
    // Set with release after Result or Failure was written.
    std::atomic<bool> Finished{false};
    std::optional<cSample> Result;
    std::exception_ptr Failure;
    // Last: it starts once everything it writes exists.
    std::jthread Thread;
};
