#pragma once

#include "core/line_point.h"
#include "core/question.h"
#include "search/call_board.h"
#include "search/call_points.h"
#include "search/fast_bounds.h"
#include "search/fast_lines.h"
#include "search/fast_stats.h"
#include "search/helper_gate.h"
#include "search/intersection.h"
#include "search/pair_sink.h"
#include "search/shared_state.h"

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <list>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace search {
using namespace core;

// The fast intersections engine: for the worker's range it gives the reference pair step's
// results of the same precision to the last bit (deviation, the ten coordinates, the formula that
// set them, the same reports in the same order on the default question) by doing less work,
// never different work:
// - the lines 2 of the range are built once (fast_tables.cpp); those that fail the slope test
//   against zero are dropped, and of lines with bit-identical K and B only the first in sweep
//   order is kept (a later identical pair gives the same deviations and is never strictly
//   greater);
// - the kept lines are sorted by slope into slabs, each slab by intercept into blocks, and blocks
//   into a tree of boxes; a line 1 walks the tree (fast_walk.cpp) into boxes whose rigorous
//   deviation bound (fast_bounds.h, for the run's unit roundoff) can reach the record and that
//   hold a slope more than 0.5 from its own, and evaluates only the pairs whose own bounds can
//   reach it;
// - within one call, a silent probe (the same walk, largest bounds first, a few blocks) raises
//   the record first, then line-1 points go by falling magnitude; the record is settled by sweep
//   order (pair by pair, X before Y), so the final record is the one the reference sweep ends
//   with;
// - on the default question deviations over the tolerance are collected and replayed at the end
//   of the call in the reference sweep's order, identical pairs included (fast_intersections.cpp);
//   there the record to beat is at most 0.5, so that each of them is found. On any other question
//   every deviation is measured as itself and the engine prunes against the record alone;
// - on a thread whose units do not compute as the bounds assume (SSE, which evaluates the
//   bounds and the 53-bit pairs: to nearest, no flush to zero; x87 for the 64-bit pairs: 64-bit
//   significand to nearest) every pair is evaluated, by the reference pair step;
// - with the worker's analysis on, each line 1 is walked against the least of the record's limit
//   and the analysis's thresholds: the tail's lowest binade below the worst deviation measured so
//   far by any worker of the run (the probe's pairs included), the tolerance (for the count over
//   it) and the worst deviation so far of each heat-map cell of the line's points (the probe's
//   pairs raise the cells first). The thresholds rise during the walk as pairs raise them, and
//   the walk takes the boxes of largest bound first, so that they rise early. Every pair
//   evaluated outside the probe goes to the tally, weighted by the identical lines 1 and 2 it
//   stands for. A pair left out has every deviation below all three thresholds (which only
//   rise), so the counts from the final lowest binade up, the count over the tolerance and the
//   cells are those of the reference pair step.
template <class Real> class cSlope_Table;

class cFast_Intersections : public cShared_Call {
public:
    cFast_Intersections(const cQuestion& question, uint32_t begin, uint32_t end, cRun_State& run);
    ~cFast_Intersections();
    cFast_Intersections(const cFast_Intersections&) = delete;
    cFast_Intersections& operator=(const cFast_Intersections&) = delete;

    // Same contract as the worker's Sweep_Intersections with the reference engine: every line 2
    // of [begin, end) against each of `points` in order. Updates the sink's record, its worst-T
    // list, its reports on the default question (in the reference's order) and its progress
    // (0..99 over this call); reads Cancel_Flag every few milliseconds of work. False on cancel,
    // with the worst case of the pairs examined so far recorded.
    bool Sweep(cPair_Sink& sink, std::span<const cLine_Point> points);
    // The same for the whole X1 pass at x1, in sweep order, whose points are never listed.
    bool Sweep_Pass(cPair_Sink& sink, long double x1);

    // The check that two lines with bit-identical K and B are one exact line, which lets the
    // engine meet them once; where it fails they are kept apart. Replaceable for tests: a check
    // that calls every two lines distinct takes the path of a failed check everywhere.
    using cSame_Line = bool (*)(const fast_lines::cWhole_Line&, const fast_lines::cWhole_Line&);
    void Use_Line_Identity(cSame_Line same) { Line_Identity = same; }

    // When the sink shares its calls (and keeps a worst-T list of one entry), the sweep of a call
    // hands its line-1 groups out in pieces through the run's call board (search/call_board.h): a
    // worker of the same run that has finished its own range takes pieces too, with a walk state
    // of its own that the owner merges before the call ends (the results are those of the owner
    // alone, the order of the groups changing only the work done; every group is walked once).
    void Help(uint64_t ticket) override;
    uint64_t Join() override;
    bool Has_Groups() const override
    {
        return Next_Group.load(std::memory_order_relaxed) < Points_Total;
    }

    // Work counters and phase times since construction, for benchmarks.
    using cStats = cFast_Stats;
    const cStats& Stats() const { return Stats_; }
    // Bytes held by the line tables, the box tree, the analysis's tables and the call's buffers.
    size_t Memory_Bytes() const;
    // Fast_Intersections_Bytes, from the sizes of the engine's own elements.
    static uint64_t Bytes_Of(const cGrid& grid, uint32_t begin, uint32_t end, bool analysis,
                             bool reserved, cPrecision precision);

private:
    // One level of the box tree: level 0 holds blocks of candidates, level L + 1 groups
    // Fan_Out boxes of level L.
    struct cLevel {
        std::vector<double> K_Low, K_High, B_Low, B_High, Q_Low, Q_High;
        std::vector<uint8_t> Exact; // every line of the box has whole K and B
        size_t Size() const { return K_Low.size(); }
    };
    // The worst event of the call so far: an event is (deviation, point, line 2, X or Y); a
    // later event replaces it when strictly greater, or equal and earlier in sweep order.
    // `Point` = -1 stands for the record that the worker held before the call, which every event
    // of the call follows in sweep order.
    struct cBest {
        long double Value = 0.0L;
        int64_t Point = -1;
        uint32_t Line2 = 0; // sweep index of line 2
        uint8_t Which = 0;
        long double X12 = 0.0L;
        long double Y12 = 0.0L;

        bool Beaten_By(long double value, uint64_t point, uint32_t line2, uint8_t which) const
        {
            if (value > Value) {
                return true;
            }
            if (value < Value || Point < 0) {
                return false;
            }
            if (point != static_cast<uint64_t>(Point)) {
                return point < static_cast<uint64_t>(Point);
            }
            if (line2 != Line2) {
                return line2 < Line2;
            }
            return which < Which;
        }
    };
    struct cReport {
        uint64_t Point; // index into the call's points
        uint32_t Line2; // candidate (representative) index
        uint8_t Which;  // 0 = X deviation, 1 = Y deviation
        long double Diff;
    };

    // The state of one walker over the call's groups: the owner's, or a helper's. The owner's
    // tally and cells are the worker's; a helper's are its own until they are merged.
    struct cWalk {
        cBest Best;
        double Limit = 0.0;        // the least of the two below: what a pair's bound must reach
        double Record_Limit = 0.0; // the record's (and on the default question the tolerance's)
        double Analysis_Limit = INFINITY;
        size_t Group = 0;               // the group being walked
        uint32_t Group_Members = 0;     // its points
        long double Feed_Floor = 0.0L;  // the least of Measured_Max and the group's cells' worst
        double Feed_Floor_Double = 0.0; // the largest double not above it
        long double Measured_Max = 0.0L;
        // A helper's piece of the call's groups still to walk, [next, end) as next << 32 | end:
        // the helper takes from its front, the owner from its end.
        std::atomic<uint64_t> Piece{0};
        // In a shared call: the highest record limit of the call's walkers (Call_Record_Limit).
        std::atomic<double>* Shared_Limit = nullptr;
        bool Silent = false; // probing: pairs are evaluated again later, so they report nothing
        bool Cancelled = false;
        bool Helper = false;
        uint64_t Work = 0;
        uint64_t Next_Poll = 0;
        cStats Stats;
        std::vector<cReport> Reports;
        uint64_t* Counts = nullptr;
        uint64_t* Over_Tolerance = nullptr;
        long double* Cells = nullptr;
        // A helper's own tally and cells.
        std::vector<uint64_t> Own_Counts;
        uint64_t Own_Over_Tolerance = 0;
        std::vector<long double> Own_Cells;
    };

    template <class Real> bool Sweep_Of(cPair_Sink& sink);
    // The call's state before its walks: the tables built (false when a cancel stopped that),
    // the sink's tables taken, the owner's walk reset.
    template <class Real> bool Open_Call(cPair_Sink& sink);
    // K1 and B1 of every point, the groups of identical lines 1 and their order (Point_Order,
    // Point_Group).
    template <class Real> void Order_Points();
    // The group of a point's line among those found so far (a new one if none): by the hash of
    // its K and B, then the exact line.
    struct cGroup_Query {
        fast_lines::cSplit K, B;
        uint64_t Hash;
        uint32_t Point;
    };
    template <class Real> uint32_t Group_Of(const cGroup_Query& query);
    // K1 and B1 of a call's point, as the pair step computes them.
    template <class Real> void Line1_Of(uint32_t point, long double& k1, long double& b1) const;
    // With the analysis on: the points of each group and the heat-map cells they fall in.
    void Gather_Members();
    // The silent probe that raises the record (and the cells) before the sweep proper.
    template <class Real> void Probe(cWalk& w);
    // Every group walked, by the owner alone or with the helpers of the run's call board.
    template <class Real> void Walk_Call(cWalk& w);
    // The call's worst case, list entries and reports handed to the sink.
    template <class Real> void Publish_Call(cWalk& w);
    // The groups of the call from the shared cursor, walked with `w` piece by piece until none is
    // left or a cancel.
    template <class Real> void Walk_Groups(cWalk& w);
    // One group of the call's order walked with `w`.
    template <class Real> void Walk_Group(cWalk& w, uint64_t group);
    // The largest group index a packed piece holds.
    static constexpr uint64_t Piece_Index_Max = 0xFFFFFFFF;
    // A few groups [first, last) from the front of a packed piece, or its last group; false when
    // it is empty.
    static bool Take_Front(std::atomic<uint64_t>& piece, uint64_t& first, uint64_t& last);
    static bool Take_Back(std::atomic<uint64_t>& piece, uint64_t& group);
    // The owner, once the cursor has run out: the groups left in its helpers' pieces.
    template <class Real> void Take_Back_Groups(cWalk& w);
    // The next piece [first, last) of the call's groups: the board's floor for the owner, a
    // share of what is left for a helper, one group with the analysis. False when none is left.
    bool Take_Piece(bool helper, uint64_t& first, uint64_t& last);
    template <class Real> void Help_Of();
    // The owner, after the last group and the call's Close: waits until every helper that took
    // part has handed its state over, then merges them into `w` (or throws a helper's error).
    void Merge_Helpers(cWalk& w);
    // The cancel flag's polling while the tables are built (fast_tables.cpp).
    struct cBuild_Poll;
    // The tables, phase by phase; each is false when a cancel stopped it.
    template <class Real> bool Build();
    // The X1 passes of the range.
    void Make_Range_Passes();
    // The sweep indexes of the lines 2 of the range that pass the slope test against zero, by
    // their slope buckets (in sweep order within a bucket), with the buckets' starts.
    template <class Real>
    bool Bucket_Lines(cBuild_Poll& poll, const cSlope_Table<Real>& slopes,
                      std::vector<uint32_t>& order, std::vector<uint32_t>& start);
    // The final tables, written once in tree order: each bucket sorted by K, then B, then sweep
    // order, of identical lines the first kept (and counted, with the analysis), and slabs of
    // Slab_Size sorted by B as they fill.
    template <class Real>
    bool Fill_Tables(cBuild_Poll& poll, const cSlope_Table<Real>& slopes,
                     const std::vector<uint32_t>& order, const std::vector<uint32_t>& start);
    // The slab's first Slab_Size lines (or all of them, at the end) sorted by B and appended to
    // the tables.
    template <class Real> void Emit_Slab(std::vector<fast_lines::cRaw_Line<Real>>& slab, bool last);
    // A line 2 of the range by its sweep index.
    fast_lines::cWhole_Line Whole_Line2(uint32_t index) const;
    void Free_Tables();
    void Build_Levels();
    // The walk of one line 1 over the box tree; the probe takes the largest bounds first and
    // stops after a few blocks.
    template <class Real, bool probe>
    void Walk(cWalk& w, uint64_t point, long double k1, long double b1);
    // The boxes a walk has still to open, the next last: Fan_Out per level at most.
    struct cBox_Stack {
        struct cEntry {
            uint32_t Level;
            uint32_t Box;
        };
        cEntry Entries[fast_lines::Fan_Out * 32];
        size_t Top = 0;
    };
    // Pushes the children [first, last) of `level` that can reach the walk's limit, so that the
    // walk takes them in index order, or `by_bound` (the probe, the analysis) largest bound first.
    template <class Real>
    [[gnu::always_inline]] void Push_Children(cWalk& w, const fast_bounds::cLine1& line1,
                                              bool by_bound, cBox_Stack& stack, uint32_t level,
                                              size_t first, size_t last);
    template <class Real>
    void Evaluate_Block(cWalk& w, uint64_t point, Real k1, Real b1,
                        const fast_bounds::cLine1& line1, size_t block);
    // At 53 bits with the analysis on: every pair of a block that the first bound keeps is
    // evaluated, in vector registers.
    void Evaluate_Doubles(cWalk& w, uint64_t point, double k1, double b1, size_t first,
                          size_t count, const double* slack);
    // The deviation an evaluated pair must reach to be an event, as a value of the precision
    // (a deviation is below it exactly when it is below the true one).
    template <class Real> Real Gate_Of(const cBest& best) const;
    // An evaluated pair: the analysis's tally, the thresholds, and an event when it reaches the
    // gate (which it then raises).
    template <class Real>
    [[gnu::always_inline]] void Take_Pair(cWalk& w, uint64_t point, size_t candidate, Real k1,
                                          Real b1, Real deviation_x, Real deviation_y, Real& gate);
    // An event of a pair (a deviation that reaches the record's gate): its intersection is
    // computed again, by the same operations.
    template <class Real>
    [[gnu::noinline]] void Record_Event(cWalk& w, uint64_t point, size_t candidate, Real k1,
                                        Real b1, Real deviation_x, Real deviation_y);
    void Raise_Limit(cWalk& w);
    // Takes the analysis's thresholds again after a pair raised one of them.
    void Raise_Analysis_Limit(cWalk& w);
    // The analysis's state for line-1 group `group`: its members, the feed floor, the limit.
    void Enter_Group(cWalk& w, size_t group);
    void Take_Feed_Floor(cWalk& w);
    // A pair of the current group above the feed floor: raises the worst deviation measured
    // (and the run's worst binade) and the group's cells, then the thresholds.
    template <class Real> [[gnu::noinline]] void Raise_Measured(cWalk& w, Real deviation);
    // The analysis's threshold for the current group (its cells' worst values, the tail's floor,
    // the tolerance).
    double Analysis_Threshold(const cWalk& w) const;
    // The deviation an event must reach: the record's, or with a worst-T list above one entry
    // its T-th entry's when that is lower.
    long double Event_Floor(const cBest& best) const;
    // The line-2 coordinates of this call's entries of the sink's worst-T list.
    template <class Real> void Complete_Top_Entries();
    void Poll(cWalk& w);
    template <class Real> cLine_Point Line2_At(uint32_t index) const;
    template <class Real> void Show_Reports(const std::vector<cReport>& reports);
    // K and B of a candidate in the run's precision: the exact sum hi + lo at 64 bits, the
    // double itself at 53.
    template <class Real> Real K_Of(size_t candidate) const;
    template <class Real> Real B_Of(size_t candidate) const;

    cQuestion Question;
    // The run the engine's worker belongs to: its cancel flag, call board and worst binade.
    cRun_State& Run;
    bool Boxes; // the default question: a box per deviation over the tolerance
    uint32_t Begin;
    uint32_t End;
    bool Built = false;

    // Candidates in tree order, K and B as exact sums hi + lo of a double and a float (lo stays
    // empty at 53 bits, where hi is the value), Q = B / K rounded.
    std::vector<double> K_Hi, B_Hi, Q;
    std::vector<float> K_Lo, B_Lo;
    std::vector<uint32_t> Sweep_Index;
    std::vector<uint8_t> Exact; // fast_bounds::Is_Exact of the line
    // Line 2's X1 passes, each of Grid.Values^3 lines in sweep order.
    std::vector<cCall_Points> Range_Passes;
    std::vector<cLevel> Levels;

    // Per call, in buffers kept for the next: each point's group of identical lines 1 (groups
    // numbered as found, in sweep order), each group's first point, hash tag and order bucket,
    // the open-addressing table of groups by hash (group + 1, 0 empty), and the first points
    // of the groups in the order they are swept.
    std::vector<uint32_t> Point_Group;
    std::vector<uint32_t> Group_First;
    std::vector<uint32_t> Group_Tag;
    std::vector<uint16_t> Group_Bucket;
    std::vector<uint32_t> Group_Slots;
    std::vector<uint32_t> Point_Order;
    cSame_Line Line_Identity = fast_lines::Same_Exact_Line;
    // The call's sink, and its list and analysis's tables (null with the analysis off).
    cPair_Sink* Sink = nullptr;
    const cTop_List* Top = nullptr;
    const cAnalysis_Target* Tables = nullptr;
    cCall_Points Call_Points;
    bool Top_Many = false; // the sink keeps a worst-T list of more than one entry
    // The analysis (the sink's tables given): lines 2 per candidate (identical ones), the points
    // of each swept group (Members[Member_Start[g] ..]) with their heat-map cells.
    bool Analysing = false;
    std::vector<uint32_t> Copies;
    std::vector<uint32_t> Member_Start;
    std::vector<uint32_t> Member_Cell;
    // The owner's walk state (the worst deviation measured by the engine carries over calls).
    cWalk Own;
    // The groups handed out so far, of Points_Total.
    std::atomic<uint64_t> Next_Group{0};
    uint64_t Points_Total = 0;
    // Sharing a call: what a helper starts from (the owner's state after the
    // probe), the helpers taking part and the states they handed over, under Gate.Mutex.
    cBest Open_Best;
    long double Open_Measured = 0.0L;
    std::vector<long double> Open_Cells;
    size_t Open_Counts = 0;
    std::atomic<double> Call_Record_Limit{0.0};
    cHelper_Gate Gate;
    std::list<std::unique_ptr<cWalk>> Handed_Over;
    // Every helper's walk of the call, from its start to the owner's merge.
    std::vector<cWalk*> Helper_Walks;
    std::exception_ptr Helper_Error;
    cStats Stats_;
};

template <class Real> inline Real cFast_Intersections::K_Of(size_t candidate) const
{
    if constexpr (sizeof(Real) == sizeof(double)) {
        return K_Hi[candidate];
    } else {
        return static_cast<long double>(K_Hi[candidate]) +
               static_cast<long double>(K_Lo[candidate]);
    }
}

template <class Real> inline Real cFast_Intersections::B_Of(size_t candidate) const
{
    if constexpr (sizeof(Real) == sizeof(double)) {
        return B_Hi[candidate];
    } else {
        return static_cast<long double>(B_Hi[candidate]) +
               static_cast<long double>(B_Lo[candidate]);
    }
}

// An upper estimate of the bytes that one worker of [begin, end) on `grid` holds for the fast
// engine at its peak (the tables while they are built, or the tables and the box tree beside a
// call's buffers), computed without building them, for a run of `precision` (the 64-bit tables
// are the larger). The memory it touches, or with `reserved` the address space its vectors
// reserve.
uint64_t Fast_Intersections_Bytes(const cGrid& grid, uint32_t begin, uint32_t end,
                                  bool analysis = false, bool reserved = false,
                                  cPrecision precision = cPrecision::Extended_64);

} // namespace search
