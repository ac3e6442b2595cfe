#pragma once

#include <cstdint>

namespace core {

// The question a run answers: the precision of its arithmetic and the grid of its points.

// 64: the x87 80-bit extended format (long double); 53: IEEE binary64 double computed with SSE2.
enum class cPrecision : uint8_t { Extended_64 = 64, Double_53 = 53 };

// N values per axis, 0, D, 2D, ... (N - 1)·D. Valid grids have 2 <= N <= 100, D >= 2 and
// N·D <= 2^31.
struct cGrid {
    static constexpr uint32_t Min_Values = 2;
    static constexpr uint32_t Max_Values = 100;
    static constexpr uint32_t Min_Step = 2;
    static constexpr uint64_t Max_Extent = uint64_t{1} << 31;

    uint32_t Values = 60;
    uint32_t Step = 2160000;

    // N·D: the exclusive bound of every coordinate (the axis end), in 64 bits.
    constexpr uint64_t Extent() const { return uint64_t{Values} * Step; }
    constexpr bool Is_Valid() const
    {
        return Values >= Min_Values && Values <= Max_Values && Step >= Min_Step &&
               Extent() <= Max_Extent;
    }
    friend constexpr bool operator==(const cGrid&, const cGrid&) = default;
};

// What the intersections mode measures of each evaluated pair, X first, then Y: the deviation
// between the two formulas, or one formula's true error against the exact intersection of the
// exact lines through the pair's points (an exact rational). The lines mode knows only the
// deviation (its checks are measured against exact coordinates already).
enum class cMeasure : uint8_t { Deviation, Error_1, Error_2 };

// The formula whose true error a measure takes: 1 or 2, 0 for the deviation.
constexpr uint8_t Measured_Formula(cMeasure measure)
{
    return measure == cMeasure::Error_1 ? 1 : (measure == cMeasure::Error_2 ? 2 : 0);
}

struct cQuestion {
    cPrecision Precision = cPrecision::Extended_64;
    cGrid Grid;
    cMeasure Measure = cMeasure::Deviation;

    // The question the system was first built for: 64 bits, 60 values of step 2,160,000, the
    // deviation between the formulas. It keeps
    // one report box per deviation over the tolerance and the over-tolerance marker.
    constexpr bool Is_Default() const
    {
        return Precision == cPrecision::Extended_64 && Grid == cGrid{} &&
               Measure == cMeasure::Deviation;
    }
    friend constexpr bool operator==(const cQuestion&, const cQuestion&) = default;
};

inline constexpr cQuestion Default_Question{};

} // namespace core
