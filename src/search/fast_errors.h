#pragma once

#include "core/exact_error.h"
#include "core/line_point.h"
#include "core/question.h"
#include "search/call_board.h"
#include "search/helper_gate.h"
#include "search/pair_sink.h"
#include "search/shared_state.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <span>
#include <vector>

namespace search {
using namespace core;

// The fast engine of an error measure (one formula's true error): the reference pair step's
// record to the last bit (the exact worst, the ten coordinates, the axis), its worst-T list and,
// with the analysis, its tail, its count over the tolerance and its heat map, by evaluating only
// the pairs whose bound on the measured formula's true error (fast_error_bounds.h) can reach the
// record, with T above 1 the list's T-th entry, and with the analysis the lowest of 0.5, the
// tail's floor and the worst of the point's cell.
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
// - With the analysis a pair counts in the binade of its larger error. A pair left out lies below
//   the tail's floor, which only rises, so every binade of the final tail is counted exactly; the
//   filter's estimate of an error (within 2^-50) settles its binade, its cell and the count over
//   0.5, and the exact error is taken only where the estimate lies too near one of them.
//
// Where the sink shares its calls (its worker enrolled in the run's call board), a call hands its
// line-1 points out one at a time through the board: a worker of the same run that has swept its
// own range takes points too, with a record of its own that the owner merges before the call ends
// (each walker prunes against its own record, never above the call's final one, so every pair
// that can be the final record is evaluated by someone, and the merge settles ties by sweep
// order).
class cFast_Errors final : public cShared_Call {
public:
    cFast_Errors(const cQuestion& question, uint32_t begin, uint32_t end, cRun_State& run);
    ~cFast_Errors() override;
    cFast_Errors(const cFast_Errors&) = delete;
    cFast_Errors& operator=(const cFast_Errors&) = delete;

    // Every line 2 of [begin, end) against each of `points`; raises the sink's measure record as
    // the reference pair step would and shows the call's progress. False on cancel (the record
    // holds the pairs examined). On a thread whose units do not compute as the bounds assume,
    // the sink's reference pair step takes every pair.
    bool Sweep(cPair_Sink& sink, std::span<const cLine_Point> points);

    // cShared_Call: the call's points for the run's other workers.
    bool Has_Groups() const override
    {
        return Next_Point.load(std::memory_order_relaxed) <
               Points_Total.load(std::memory_order_relaxed);
    }
    uint64_t Join() override;
    void Help(uint64_t ticket) override;

    // Work counters since construction, for benchmarks and tests.
    struct cStats {
        uint64_t Lines = 0;         // lines 2 kept (|K2| > 0.5)
        uint64_t Points = 0;        // line-1 points walked (by a walker)
        uint64_t Points_Helped = 0; // of them by helpers
        uint64_t Box_Checks = 0;    // group and block bounds computed
        uint64_t Pair_Checks = 0;   // lines 2 of the blocks let through: their own bounds
        uint64_t Candidates = 0;    // pairs evaluated: the formula and the filter
        uint64_t Exact_Steps = 0;   // errors the filter could not place below the record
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
    // The worst so far of a walker: its exact error, where in sweep order (point of the call,
    // line 2, axis; Point -1 for the record of earlier calls) and the formula's X and Y. A later
    // event replaces it when strictly greater, or equal and earlier in sweep order.
    struct cBest {
        cExact_Error Value;
        int64_t Point = -1;
        uint32_t Line2 = 0;
        uint8_t Axis = 0;
        long double X = 0.0L;
        long double Y = 0.0L;

        bool Beaten_By(const cExact_Error& value, uint64_t point, uint32_t line2,
                       uint8_t axis) const;
    };
    // One walker over a call's points: the owner's, or a helper's. The owner's tally and cells
    // are the worker's; a helper's are its own until they are merged.
    struct cWalk {
        cBest Best;
        double Floor = 0.0; // a double no greater than Best.Value
        double Limit = 0.0; // what a bound must reach: Floor, or with a longer list its T-th
                            // entry's when lower
        // With the analysis: the lowest of Limit and the point's analysis threshold, the
        // highest binade this walker has met and the point's cell.
        double Prune = 0.0;
        int32_t Worst_Binade = INT32_MIN;
        size_t Cell = 0;
        bool Cancelled = false;
        cStats Stats;
        uint64_t* Counts = nullptr;
        uint64_t* Over_Tolerance = nullptr;
        long double* Cells = nullptr;
        std::vector<uint64_t> Own_Counts;
        uint64_t Own_Over_Tolerance = 0;
        std::vector<long double> Own_Cells;
    };

    template <class Real> void Build();
    template <class Real, bool second>
    bool Sweep_As(cPair_Sink& sink, std::span<const cLine_Point> points);
    // The call's points from the shared cursor, walked with `w` until none is left or a cancel;
    // the owner shows its progress on its sink (a helper has none), with `top` offers the pairs
    // that may belong to its worst-T list and with `analysed` counts and maps every pair that
    // may reach the analysis's thresholds.
    template <class Real, bool second, bool top, bool analysed>
    void Walk_Points(cWalk& w, cPair_Sink* sink);
    template <class Real, bool second, bool top> void Walk_Points_Of(cWalk& w, cPair_Sink* sink);
    // With the analysis: the walk's pruning limit for its point's cell.
    void Set_Prune(cWalk& w) const;
    void Merge_Helpers(cWalk& w);
    void Add_Stats(const cStats& stats);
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
    std::vector<cBox> Spans;
    // Per call: the points, their order and the cursor over it.
    std::span<const cLine_Point> Call_Points;
    std::vector<uint32_t> Order;
    std::atomic<uint64_t> Next_Point{0};
    std::atomic<uint64_t> Points_Total{0};
    // Sharing a call, under Gate.Mutex: what a helper starts from, the helpers taking part and
    // the walks they handed over.
    cHelper_Gate Gate;
    cWalk Open_Walk;
    // The sink's analysis tables for the call (null without the analysis) and the cells as the
    // call opened, for its helpers.
    const cAnalysis_Target* Tables = nullptr;
    std::vector<long double> Open_Cells;
    std::vector<cWalk> Handed_Over;
    std::exception_ptr Helper_Error;
    cStats Stats_;
};

// An upper estimate of the bytes that the engine's tables take for one worker of [begin, end)
// on `grid` in `precision` at their peak while they are built, computed without building them.
uint64_t Fast_Errors_Bytes(const cGrid& grid, uint32_t begin, uint32_t end, cPrecision precision);

} // namespace search
