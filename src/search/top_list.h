#pragma once

#include "core/exact_error.h"
#include "core/line_point.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace search {
using namespace core;

// One case of a worker's worst-T list. A line counts once, with the largest of its four
// deviations; a pair once, with the larger of its two deviations.
struct cTop_Entry {
    // The measured value in the run's precision (under an error measure the nearest to Exact).
    long double Deviation = 0.0L;
    // Under an error measure the value exactly, which ranks equal Deviations; 0 otherwise.
    cExact_Error Exact;
    // Pairs: 2 when the Y deviation is strictly larger than the X deviation, else 1; under an
    // error measure the measured formula. Lines: 0.
    uint8_t Formula = 0;
    // Pairs: the coordinate measured, 1 for X, 2 for Y (the larger, X on a tie). Lines: 0.
    uint8_t Axis = 0;
    // Lines: X1, Y1, X2, Y2 (the rest 0). Pairs: both lines' points, then X12 and Y12 of the
    // formula.
    std::array<long double, 10> Coordinates{};
    // Pairs: K1, B1, K2, B2 in the run's precision; two pairs with bit-identical keys are the
    // same situation (same deviations, same point).
    std::array<long double, 4> Key{};
    // Sweep order within the worker: lexicographic (Call, Point, Line2).
    uint64_t Call = 0;
    uint64_t Point = 0;
    uint32_t Line2 = 0;

    bool Before(const cTop_Entry& other) const;
    // By the measured value: Deviation, then Exact.
    int Rank(const cTop_Entry& other) const;
    // Places a line's points at Coordinates[first] to Coordinates[first + 3].
    void Place_Line(size_t first, const cLine_Point& line)
    {
        Coordinates[first] = line.X1;
        Coordinates[first + 1] = line.Y1;
        Coordinates[first + 2] = line.X2;
        Coordinates[first + 3] = line.Y2;
    }
};

// Whether two long doubles have the same 80 bits (so +0 and -0 differ).
bool Identical_Bits(long double a, long double b);
// Same Key (pairs) or same Coordinates (lines), bit for bit. Pairs of an error measure are one
// case only with the same exact value too: identical computed K and B need not be the same exact
// lines.
bool Same_Case(const cTop_Entry& a, const cTop_Entry& b, bool pairs);

// The T largest deviations seen, in order: by deviation, larger first, equal ones in sweep
// order. Only deviations above 0 are listed. With `pairs`, a pair whose key equals a listed
// one's is the same situation: only the one first in sweep order stays.
class cTop_List {
public:
    explicit cTop_List(uint32_t capacity = 1, bool pairs = false) { Reset(capacity, pairs); }
    void Reset(uint32_t capacity, bool pairs);

    // Adds `entry` where it belongs if it is among the T largest; true when the list changed.
    bool Offer(const cTop_Entry& entry);
    // The deviation a new entry must at least reach: the T-th entry's when the list is full,
    // else 0.
    long double Floor() const { return Items.size() >= Capacity_ ? Items.back().Deviation : 0.0L; }
    // The exact value a new entry must at least reach when the list is full, else none.
    const cExact_Error* Exact_Floor() const
    {
        return Items.size() >= Capacity_ ? &Items.back().Exact : nullptr;
    }
    uint32_t Capacity() const { return Capacity_; }
    const std::vector<cTop_Entry>& Entries() const { return Items; }
    // The entries to complete in place (coordinates found after the fact); their deviations,
    // keys and orders stay as they are.
    std::span<cTop_Entry> Edit() { return Items; }

private:
    uint32_t Capacity_ = 1;
    bool Pairs = false;
    std::vector<cTop_Entry> Items;
};

// The run's list from the workers' lists (in worker order): by deviation, equal ones by worker
// number, then by their rank in the worker's list; a case already listed from another worker
// (a line or an identical pair that overlapping ranges both swept) is listed once. Each result
// carries the index of its worker's list.
struct cMerged_Entry {
    cTop_Entry Entry;
    uint32_t Worker = 0; // index into `lists`
};
std::vector<cMerged_Entry> Merge_Top_Lists(std::span<const std::vector<cTop_Entry>> lists,
                                           uint32_t count, bool pairs);

} // namespace search
