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

struct cQuestion {
    cPrecision Precision = cPrecision::Extended_64;
    cGrid Grid;

    // The question the system was first built for: 64 bits, 60 values of step 2,160,000. It keeps
    // one report box per deviation over the tolerance and the over-tolerance marker.
    constexpr bool Is_Default() const
    {
        return Precision == cPrecision::Extended_64 && Grid == cGrid{};
    }
    friend constexpr bool operator==(const cQuestion&, const cQuestion&) = default;
};

inline constexpr cQuestion Default_Question{};

} // namespace core
