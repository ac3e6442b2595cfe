#pragma once

#include "core/exact_error.h"
#include "core/line_point.h"
#include "core/question.h"
#include "search/pair_sink.h"
#include "search/shared_state.h"

#include <cstdint>
#include <span>
#include <vector>

namespace search {
using namespace core;

// The fast engine of an error measure (one formula's true error), for a worker whose worst-T list
// holds one entry and whose analysis is off: the reference pair step's record to the last bit
// (the exact worst, the ten coordinates, the axis) by evaluating only the pairs whose bound on the
// measured formula's true error (fast_error_bounds.h) can reach the record.
//
// - The lines 2 of the range that pass the slope test against zero are kept, each with its
//   computed K and B, its whole coefficients and bounds on its K and B errors; no two are merged
//   (identical computed K and B need not be the same exact line, and their true errors differ).
//   They are sorted by slope, then intercept, into blocks, and blocks into groups.
// - A call's line-1 points go by falling |K1| |B1| + |B1| (the largest coordinates, and so the
//   largest errors, first), so that the record rises early; a line 1 opens the groups and blocks
//   whose bound can reach the record and evaluates the pairs whose own bounds can.
// - An evaluated pair's exact error N / (q 2^s) is decided by a filter first: N is computed
//   exactly in 128 bits and compared in double against the record's floor with a margin; only a
//   pair it cannot place below the record takes the exact error and the exact comparison.
// - Events are settled by sweep order (point, line 2, X before Y): among equal errors the first
//   in sweep order keeps the record, as in the reference.
class cFast_Errors {
public:
    cFast_Errors(const cQuestion& question, uint32_t begin, uint32_t end, cRun_State& run);

    // Every line 2 of [begin, end) against each of `points`; raises the sink's measure record as
    // the reference pair step would and shows the call's progress. False on cancel (the record
    // holds the pairs examined).
    bool Sweep(cPair_Sink& sink, std::span<const cLine_Point> points);

    // Work counters since construction, for benchmarks and tests.
    struct cStats {
        uint64_t Lines = 0;       // lines 2 kept (|K2| > 0.5)
        uint64_t Box_Checks = 0;  // group and block bounds computed
        uint64_t Pair_Checks = 0; // pair bounds computed
        uint64_t Candidates = 0;  // pairs evaluated: the formula and the filter
        uint64_t Exact_Steps = 0; // errors the filter could not place below the record
    };
    const cStats& Stats() const { return Stats_; }
    // Bytes held by the tables.
    size_t Memory_Bytes() const;

    // For the audit: the bounds on the measured formula's true errors of X and Y of a pair that
    // passes the slope tests, of the pair alone and of the block of lines 2 that holds line 2 as
    // the sweep takes them (infinite for a line 2 the tables do not hold).
    struct cAxis_Bounds {
        double X;
        double Y;
    };
    cAxis_Bounds Pair_Bounds(const cLine_Point& line1, const cLine_Point& line2) const;
    cAxis_Bounds Block_Bounds(const cLine_Point& line1, const cLine_Point& line2) const;

private:
    struct cBox {
        double K_Low, K_High, B_Low, B_High;
        double K_Error, B_Error; // the largest of the box's lines
        uint32_t First, Count;   // lines of the box, or blocks of a group
    };

    template <class Real> void Build();
    template <class Real> bool Sweep_Of(cPair_Sink& sink, std::span<const cLine_Point> points);
    template <class Real, bool second>
    bool Sweep_As(cPair_Sink& sink, std::span<const cLine_Point> points);
    template <class Real> cAxis_Bounds Bounds_Of(const cLine_Point& line1, const cBox& box) const;
    cLine_Point Line2_At(uint32_t index) const;

    cQuestion Question;
    cRun_State& Run;
    uint32_t Begin;
    uint32_t End;
    // Kept lines 2 in table order: the nearest doubles of K and B (the bounds' values, and at 53
    // bits the values themselves), their errors, at 64 bits the extended values, whole
    // coefficients and sweep indexes.
    std::vector<double> K_Hi, B_Hi, K_Error, B_Error;
    std::vector<long double> K_Value, B_Value;
    std::vector<cLine_Integers> Integers;
    std::vector<uint32_t> Sweep_Index;
    std::vector<cBox> Blocks;
    std::vector<cBox> Groups;
    // Per call: the points' order.
    std::vector<uint32_t> Order;
    cStats Stats_;
};

// An upper estimate of the bytes that the engine's tables take for one worker of [begin, end)
// on `grid` in `precision` at their peak while they are built, computed without building them.
uint64_t Fast_Errors_Bytes(const cGrid& grid, uint32_t begin, uint32_t end, cPrecision precision);

} // namespace search
