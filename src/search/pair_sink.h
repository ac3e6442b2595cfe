#pragma once

#include "core/exact_error.h"
#include "core/line_point.h"
#include "search/intersection.h"
#include "search/pair_record.h"
#include "search/top_list.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace search {
using namespace core;

// A pair of lines as the intersections sweep met it: both lines' points, their K and B and the
// intersection by each formula in the run's precision, the two deviations, and where it stands
// in the worker's sweep order.
struct cEvaluated_Pair {
    cLine_Point Line1;
    cLine_Point Line2;
    std::array<long double, 4> Key{}; // K1, B1, K2, B2
    cIntersection At{};
    long double Deviation_X = 0.0L;
    long double Deviation_Y = 0.0L;
    uint64_t Point = 0;       // line 1's order within the call
    uint32_t Line2_Index = 0; // line 2's sweep index in the range
};

// A pair of an error measure that may belong to the worst-T list: both lines' points, their K and
// B, the measured formula's X and Y, their true errors exactly and where the pair stands in the
// worker's sweep order.
struct cMeasured_Pair {
    cLine_Point Line1;
    cLine_Point Line2;
    std::array<long double, 4> Key{}; // K1, B1, K2, B2
    long double X = 0.0L;
    long double Y = 0.0L;
    cExact_Error Error_X;
    cExact_Error Error_Y;
    uint64_t Point = 0;       // line 1's order within the call
    uint32_t Line2_Index = 0; // line 2's sweep index in the range
};

// What the analysis of an intersections sweep writes to: the tally's slots, its count over the
// tolerance and the heat map's cells, with the tail's depth.
struct cAnalysis_Target {
    uint64_t* Counts = nullptr;
    size_t Slots = 0;
    uint64_t* Over_Tolerance = nullptr;
    std::span<long double> Cells;
    uint32_t Tail = 3;
};

// The worker as an intersections engine sees it during a call of its sweep: the record to beat
// and to publish, the worst-T list, the reports over the tolerance, the progress and the
// analysis's tables. An engine writes through this alone.
class cPair_Sink {
public:
    virtual ~cPair_Sink() = default;

    // The worst case so far: every event of a call must beat it.
    virtual const cPair_Record& Record() const = 0;
    // A new worst case, with the formula (1 or 2) whose deviation set it.
    virtual void Set_Record(const cPair_Record& record, uint8_t formula) = 0;
    // Under an error measure: the worst true error so far, exactly (0 before any pair).
    virtual const cExact_Error& Measure_Record() const = 0;
    // A new worst true error: the record (its deviation the error's nearest value in the run's
    // precision, X12 and Y12 the measured formula's), the error exactly and its axis (1 X, 2 Y).
    virtual void Set_Measure_Record(const cPair_Record& record, const cExact_Error& error,
                                    uint8_t axis) = 0;
    // The worst-T list, read only (its capacity and floor); it changes through Offer_Pair.
    virtual const cTop_List& Top() const = 0;
    virtual void Offer_Pair(const cEvaluated_Pair& pair) = 0;
    // Under an error measure: offers a pair to the list as the entry of the larger of its two
    // errors (X on a tie).
    virtual void Offer_Measured_Pair(const cMeasured_Pair& pair) = 0;
    // The list's entries of the current call, to complete with their lines 2's points when an
    // engine offered them without.
    virtual std::vector<cTop_Entry*> Entries_Of_Call() = 0;
    // A deviation over the tolerance on the default question, in sweep order: shows its box and
    // counts it.
    virtual void Report(long double diff) = 0;
    // The call's inner progress, 0 to 99.
    virtual void Show_Progress(uint32_t percent) = 0;
    // The analysis's tables when the analysis is on, else null.
    virtual const cAnalysis_Target* Analysis() = 0;
    // Whether the calls' groups go out to the other workers of the run through its call board.
    virtual bool Shares_Calls() const = 0;
    // Every line 2 of the range against each of `points`, by the reference pair step: for a
    // thread whose units do not compute as an engine's bounds assume. False on cancel.
    virtual bool Sweep_Every_Pair(std::span<const cLine_Point> points) = 0;

protected:
    cPair_Sink() = default;
    cPair_Sink(const cPair_Sink&) = default;
    cPair_Sink& operator=(const cPair_Sink&) = default;
};

} // namespace search
