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

namespace run {
using namespace core;
using namespace search;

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

// How much of a sample is held at once. The draws are taken, sorted and measured `Block` at a
// time per range; the errors themselves are kept only while the formulas' medians are not yet
// pinned to `Collected` candidates or fewer each. A larger sample finds its medians in further
// passes over the same draws: the first counts the errors by the top bits of their values, each
// later one narrows to the bucket that holds the median, and the last keeps that bucket's values.
// The sample is the same, to the last bit, whatever the limits.
struct cSample_Limits {
    uint64_t Block = 65'536;
    uint64_t Collected = uint64_t{1} << 22;
};

// Draws `size` pairs under `seed`: each range its share in proportion to its evaluated pairs
// (largest remainders, the lower range first on a tie), by std::mt19937_64 seeded from the seed
// and the range's index, with replacement. One thread per range. Result [r]: range r's pairs
// block by block in the order of the draw, each block by draw index.
std::vector<std::vector<cSampled_Pair>> Draw_Pairs(const cQuestion& question,
                                                   std::span<const cSample_Range> ranges,
                                                   uint64_t size, uint64_t seed,
                                                   cSample_Limits limits = {});

// Draws as Draw_Pairs and measures every pair against its truth on the ranges' threads: both
// formulas' errors in ulps (a formula's error is the larger of its X and Y errors), their
// medians (the lower one of an even count) and maxima, and which formula is nearer in X and in Y.
cSample Sample_Pairs(const cQuestion& question, std::span<const cSample_Range> ranges,
                     uint64_t size, uint64_t seed, cSample_Limits limits = {});
// The same, ending early with none once `stop` is requested (seen within a pair's truth, 65,536
// steps of a range's table or of its sort, or a block's draws). Each measured pair of each pass
// adds 1 to `measured`, when given. A sample that is not stopped is the one above, to the last
// bit.
std::optional<cSample> Sample_Pairs(const cQuestion& question,
                                    std::span<const cSample_Range> ranges, uint64_t size,
                                    uint64_t seed, std::stop_token stop,
                                    std::atomic<uint64_t>* measured, cSample_Limits limits = {});

// The bytes a sample of `size` pairs over `ranges` holds at its peak, with the default limits.
uint64_t Sample_Bytes(const cQuestion& question, std::span<const cSample_Range> ranges,
                      uint64_t size);

// The passes over the draws a sample of `size` pairs takes with the default limits when its
// errors are spread: 1, or 2 once it is larger than the errors kept at once. For progress.
uint32_t Sample_Passes(uint64_t size);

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
    // Pairs measured so far over the passes expected (Sample_Passes), in percent, at most 99
    // until the sample is done (0 for a size of 0).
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

} // namespace run
