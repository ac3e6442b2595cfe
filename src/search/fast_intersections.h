#pragma once

#include "search/fast_bounds.h"
#include "search/intersection.h"
#include "search/thread_deviation_lines.h"

#include "core/question.h"

#include <cstdint>
#include <span>
#include <vector>

// The fast intersections engine: for the worker's range it gives the reference pair step's
// results to the last bit (deviation, the ten coordinates, the formula that set them, the same
// reports in the same order) by doing less work, never different work:
// - the lines 2 of the range are built once; those that fail the slope test against zero are
//   dropped, and of lines with bit-identical K and B only the first in sweep order is kept (a
//   later identical pair gives the same deviations and is never strictly greater);
// - the kept lines are sorted by slope into slabs, each slab by intercept into blocks, and blocks
//   into a tree of boxes; a line 1 descends only into boxes whose rigorous deviation bound
//   (fast_bounds.h) can reach the record and that hold a slope more than 0.5 from its own, and
//   evaluates only the pairs whose own bounds can reach it;
// - within one call, a silent probe of the largest bounds raises the record first, then line-1
//   points go by falling magnitude; the record is settled by sweep order (pair by pair, X
//   before Y), so the final record is the one the reference sweep ends with;
// - deviations over the tolerance are collected and reported at the end of the call in the
//   reference sweep's order, identical pairs included;
// - on a thread whose x87 unit does not compute with a 64-bit significand rounded to nearest
//   (the bounds' premise) every pair is evaluated, by the reference pair step.
class cFast_Intersections {
public:
    cFast_Intersections(uint32_t begin, uint32_t end, uint32_t discrete);
    ~cFast_Intersections();
    cFast_Intersections(const cFast_Intersections&) = delete;
    cFast_Intersections& operator=(const cFast_Intersections&) = delete;

    // Same contract as cThread_Deviation_Lines::Sweep_Intersections with the reference engine:
    // every line 2 of [begin, end) against each of `points` in order. Updates the worker's
    // Deviation_Max, its ten coordinates and Percent_Inner (0..99 over this call); reads
    // Cancel_Flag every few milliseconds of work. False on cancel, with the worst case of the
    // pairs examined so far recorded.
    bool Sweep(cThread_Deviation_Lines& worker, std::span<const cLine_Point> points);

    // Work counters since construction, for benchmarks.
    struct cStats {
        uint64_t Lines = 0;       // lines 2 of the range
        uint64_t Candidates = 0;  // kept after the slope test against zero and deduplication
        uint64_t Points = 0;      // line-1 points swept (identical ones counted once)
        uint64_t Box_Checks = 0;  // box bounds computed
        uint64_t Pair_Checks = 0; // pair bounds computed
        uint64_t Pair_Evaluations = 0;
    };
    const cStats& Stats() const { return Stats_; }
    // Bytes held by the line tables and the box tree.
    size_t Memory_Bytes() const;

private:
    // One level of the box tree: level 0 holds blocks of candidates, level L + 1 groups
    // Fan_Out boxes of level L.
    struct cLevel {
        std::vector<double> K_Low, K_High, B_Low, B_High, Q_Low, Q_High;
        std::vector<uint8_t> Exact; // every line of the box has whole K and B
        size_t Size() const { return K_Low.size(); }
    };
    struct cBest;
    struct cReport {
        uint64_t Point; // index into the call's points
        uint32_t Line2; // candidate (representative) index
        uint8_t Which;  // 0 = X deviation, 1 = Y deviation
        long double Diff;
    };

    bool Build(); // false when a cancel stopped it
    void Build_Level(const cLevel& below, cLevel& level);
    void Sweep_Point(uint64_t point, long double k1, long double b1, cBest& best);
    void Probe_Point(uint64_t point, long double k1, long double b1, cBest& best);
    void Evaluate_Block(uint64_t point, long double k1, long double b1,
                        const fast_bounds::cLine1& line1, size_t block, cBest& best);
    [[gnu::noinline]] void Record_Event(uint64_t point, size_t candidate, const cIntersection& at,
                                        long double deviation_x, long double deviation_y,
                                        cBest& best);
    void Poll();
    cLine_Point Line2_At(uint32_t index) const;
    void Show_Reports(std::span<const cLine_Point> points, const std::vector<uint32_t>& group);

    uint32_t Begin;
    uint32_t End;
    uint32_t Discrete;
    bool Built = false;

    // Candidates in tree order, K and B as exact pairs of doubles (hi + lo), Q = B / K rounded.
    std::vector<double> K_Hi, K_Lo, B_Hi, B_Lo, Q;
    std::vector<uint32_t> Sweep_Index;
    std::vector<uint8_t> Exact; // fast_bounds::Is_Exact of the line
    // Line 2's X1 passes: their X1 and the sweep index of their first line.
    std::vector<long double> Pass_X1;
    std::vector<uint64_t> Pass_First;
    std::vector<cLevel> Levels;

    // Per call: the points' K1 and B1, the first point of each group of identical lines 1, the
    // order in which the groups are swept.
    std::vector<long double> Point_K, Point_B;
    std::vector<uint32_t> Point_Group, Point_Order;
    cThread_Deviation_Lines* Worker = nullptr;
    std::vector<cReport> Reports;
    double Limit = 0.0;
    bool Cancelled = false;
    bool Silent = false; // probing: pairs are evaluated again later, so they report nothing now
    uint64_t Work = 0;
    uint64_t Next_Poll = 0;
    uint64_t Points_Done = 0;
    uint64_t Points_Total = 0;
    cStats Stats_;
};

// An upper estimate of the bytes the fast engine takes for one worker of X1 range [begin, end)
// on `grid`, computed without building anything: the build's two copies of the lines 2 of the
// range (40 bytes a line each) and their bucket numbers, then the line-1 points of one pass with
// their K, B and order (112 bytes a point).
inline uint64_t Fast_Intersections_Bytes(const cGrid& grid, uint32_t begin, uint32_t end)
{
    const uint64_t n = grid.Values;
    const uint64_t per_pass = n * n * n;
    const uint64_t x1_values = end > begin ? (uint64_t{end} - begin + grid.Step - 1) / grid.Step : 0;
    if (x1_values == 0)
        return 0;
    return x1_values * per_pass * (2 * 40 + 4) + per_pass * 112;
}
