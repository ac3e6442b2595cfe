#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace core {

// Measured deviations by binade (key k counts 2^k <= d < 2^(k+1)), exact zeros apart, with the
// worst one since the last reset of the current cell (a heat map's cell is one first point).
// Deviations are never negative; NaN does not arise (every slope and offset of the sweeps is
// finite).
struct cDeviation_Tally {
    // Binades of the normal long doubles, then of the subnormal ones.
    static constexpr int Lowest_Normal = -16382;
    static constexpr int Highest_Binade = 16383;
    static constexpr int Lowest_Binade = -16445;
    // Slot 0 counts the zeros, slot e (1 to 32767) the binade e - 16383 (the long double exponent
    // field), the slots from 32768 on the subnormal binades from the lowest up.
    static constexpr size_t Subnormal_Slots = 32768;

    std::vector<uint64_t> Counts =
        std::vector<uint64_t>(Subnormal_Slots + (Lowest_Normal - Lowest_Binade));
    // Deviations measured over the tolerance (kept by the intersections mode).
    uint64_t Over_Tolerance = 0;
    // The worst deviation since Cell_Worst was last set to -1.
    long double Cell_Worst = -1.0L;

    template <class Real> void Add(Real deviation)
    {
        ++Counts[Slot(deviation)];
        Raise_Cell(deviation);
    }
    template <class Real> void Bin(Real deviation) { ++Counts[Slot(deviation)]; }
    template <class Real> void Unbin(Real deviation) { --Counts[Slot(deviation)]; }

    template <class Real> void Raise_Cell(Real deviation)
    {
        if (deviation > Cell_Worst) {
            [[unlikely]] Cell_Worst = deviation;
        }
    }

    // A double's slot from its own exponent field.
    static size_t Slot(double d)
    {
        const uint64_t bits = std::bit_cast<uint64_t>(d);
        const unsigned field = static_cast<unsigned>(bits >> 52);
        if ((field == 0) & (bits != 0)) {
            [[unlikely]] return Exact_Slot(d);
        }
        return field == 0 ? 0 : field + (16383 - 1023);
    }

    // An extended value's slot through its nearest double, without touching the 80-bit format
    // in memory (slow on some processors): a value just below a power of two may round up to it,
    // which the comparison with the double undoes. Values out of the double's normal range take
    // the exact way.
    static size_t Slot(long double d)
    {
        const double near = static_cast<double>(d);
        const uint64_t bits = std::bit_cast<uint64_t>(near);
        const unsigned field = static_cast<unsigned>(bits >> 52);
        const bool power_of_two = (bits & ((uint64_t{1} << 52) - 1)) == 0;
        const bool rounded_up = static_cast<long double>(near) > d;
        const unsigned index = field - static_cast<unsigned>(power_of_two && rounded_up);
        if ((((index == 0) | (index == 2047)) & (d != 0)) | (field == 2047)) {
            [[unlikely]] return Exact_Slot(d);
        }
        return index == 0 ? 0 : index + (16383 - 1023);
    }

    // The slot from ilogb.
    [[gnu::noinline, gnu::cold]] static size_t Exact_Slot(long double d)
    {
        if (d == 0) {
            return 0;
        }
        const int k = std::ilogb(d);
        if (k >= Lowest_Normal) {
            const int field = k + 16383;
            return static_cast<size_t>(field);
        }
        return Subnormal_Slots + static_cast<size_t>(k - Lowest_Binade);
    }

    // The slot of binade k, for k from Lowest_Binade to Highest_Binade.
    static size_t Slot_Of_Binade(int k)
    {
        if (k >= Lowest_Normal) {
            const int field = k + 16383;
            return static_cast<size_t>(field);
        }
        return Subnormal_Slots + static_cast<size_t>(k - Lowest_Binade);
    }

    uint64_t Zero() const { return Counts[0]; }
    uint64_t Count_Of_Binade(int k) const
    {
        if (k >= Lowest_Binade && k <= Highest_Binade) {
            return Counts[Slot_Of_Binade(k)];
        }
        return 0;
    }
    // Adds another tally's counts (not its cell).
    void Add_Counts(const cDeviation_Tally& other)
    {
        for (size_t i = 0; i < Counts.size(); ++i) {
            Counts[i] += other.Counts[i];
        }
        Over_Tolerance += other.Over_Tolerance;
    }
};

} // namespace core
