#include "search/top_list.h"

#include <algorithm>
#include <cstring>
#include <tuple>

namespace search {
using namespace core;

bool cTop_Entry::Before(const cTop_Entry& other) const
{
    return std::tie(Call, Point, Line2) < std::tie(other.Call, other.Point, other.Line2);
}

int cTop_Entry::Rank(const cTop_Entry& other) const
{
    if (Deviation != other.Deviation) {
        return Deviation < other.Deviation ? -1 : 1;
    }
    // The nearest values are equal (rounding keeps the order): the exact ones decide.
    return Compare(Exact, other.Exact);
}

bool Identical_Bits(long double a, long double b)
{
    // The x87 format's 80 bits; the padding of the object's storage is not part of the value.
    return std::memcmp(&a, &b, 10) == 0;
}

bool Same_Case(const cTop_Entry& a, const cTop_Entry& b, bool pairs)
{
    if (pairs) {
        for (size_t i = 0; i < a.Key.size(); ++i) {
            if (!Identical_Bits(a.Key[i], b.Key[i])) {
                return false;
            }
        }
        return Compare(a.Exact, b.Exact) == 0;
    }
    for (size_t i = 0; i < 4; ++i) {
        if (!Identical_Bits(a.Coordinates[i], b.Coordinates[i])) {
            return false;
        }
    }
    return true;
}

void cTop_List::Reset(uint32_t capacity, bool pairs)
{
    Capacity_ = std::max<uint32_t>(capacity, 1);
    Pairs = pairs;
    Items.clear();
    Items.reserve(Capacity_ + 1);
}

bool cTop_List::Offer(const cTop_Entry& entry)
{
    if (!(entry.Deviation > 0.0L)) {
        return false;
    }
    const bool full = Items.size() >= Capacity_;
    if (full && entry.Rank(Items.back()) < 0) {
        return false;
    }
    if (Pairs) {
        // The same situation listed already: the one earlier in sweep order stays (both have the
        // same value, so the earlier one ranks first).
        for (size_t i = 0; i < Items.size(); ++i) {
            if (!Same_Case(Items[i], entry, true)) {
                continue;
            }
            if (!entry.Before(Items[i])) {
                return false;
            }
            Items.erase(Items.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    // After every entry that ranks before it: larger, or equal and earlier in sweep order.
    const auto at = std::find_if(Items.begin(), Items.end(), [&](const cTop_Entry& listed) {
        const int rank = listed.Rank(entry);
        return rank < 0 || (rank == 0 && entry.Before(listed));
    });
    if (Items.size() >= Capacity_ && at == Items.end()) {
        return false;
    }
    Items.insert(at, entry);
    if (Items.size() > Capacity_) {
        Items.pop_back();
    }
    return true;
}

std::vector<cMerged_Entry> Merge_Top_Lists(std::span<const std::vector<cTop_Entry>> lists,
                                           uint32_t count, bool pairs)
{
    std::vector<cMerged_Entry> all;
    for (size_t w = 0; w < lists.size(); ++w) {
        for (const cTop_Entry& entry : lists[w]) {
            all.push_back({entry, static_cast<uint32_t>(w)});
        }
    }
    // Stable: equal deviations keep worker order, and within a worker the list's order.
    std::stable_sort(all.begin(), all.end(), [](const cMerged_Entry& a, const cMerged_Entry& b) {
        return a.Entry.Rank(b.Entry) > 0;
    });
    std::vector<cMerged_Entry> merged;
    for (const cMerged_Entry& candidate : all) {
        if (merged.size() >= count) {
            break;
        }
        const bool seen = std::any_of(merged.begin(), merged.end(), [&](const cMerged_Entry& m) {
            return Same_Case(m.Entry, candidate.Entry, pairs);
        });
        if (!seen) {
            merged.push_back(candidate);
        }
    }
    return merged;
}

} // namespace search
