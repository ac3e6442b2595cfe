#pragma once

// The fast engine's view of the lines 2 of a range, shared by its table building, its tree walk
// and its replay of reports: the lines in sweep order, their K and B as pairs of doubles, and
// keys that order and identify them.

#include "core/exact_error.h"
#include "core/line.h"
#include "core/line_point.h"
#include "core/question.h"
#include "search/pass_lines.h"

#include <bit>
#include <cassert>
#include <cstdint>

namespace search {
using namespace core;

namespace fast_lines {

// A value as the exact sum hi + lo of two doubles (hi the nearest double; for an extended value
// lo holds the remaining 11 bits, for a double it is +0). A zero keeps its sign in hi.
struct cSplit {
    double Hi;
    double Lo;
};

inline cSplit Split(long double value)
{
    const double hi = static_cast<double>(value);
    if (hi == 0.0) {
        return {hi, hi};
    }
    return {hi, static_cast<double>(value - static_cast<long double>(hi))};
}

inline cSplit Split(double value)
{
    return {value, 0.0};
}

// A double's bits as an unsigned number whose order is the value order, -0 before +0.
constexpr uint64_t Order_Key(double value)
{
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    return (bits >> 63) != 0 ? ~bits : bits | (uint64_t{1} << 63);
}

constexpr double From_Order_Key(uint64_t key)
{
    return std::bit_cast<double>((key >> 63) != 0 ? key & ~(uint64_t{1} << 63) : ~key);
}

// The same for a float.
inline uint32_t Order_Key(float value)
{
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    return (bits >> 31) != 0 ? ~bits : bits | (uint32_t{1} << 31);
}

inline float From_Order_Key(uint32_t key)
{
    return std::bit_cast<float>((key >> 31) != 0 ? key & ~(uint32_t{1} << 31) : ~key);
}

// The low part of an extended K or B of a kept line 2 as a float, exactly. The low part has at
// most 11 significant bits, the lowest of weight ulp64(v) = 2^(e - 63) for a value of exponent
// e. A kept K has |K| > 0.5 (e >= -1) and |K| <= 2^31; B is 0, or whole (X1 = 0), or the
// difference of a whole Y1 and a rounded K X1 with |K X1| >= 1, both multiples of 2^-63, so
// |B| >= 2^-63; and |B| < 2^63. Every such low part lies within a float's range and precision
// (its lowest bit at least 2^-127, above the floats' 2^-149).
inline float Low_As_Float(double lo)
{
    const float low = static_cast<float>(lo);
    assert(static_cast<double>(low) == lo);
    return low;
}

// Bit patterns of a K, B pair, for identity (so that -0 and +0 differ).
struct cKey {
    uint64_t K_Hi, K_Lo, B_Hi, B_Lo;
    bool operator==(const cKey&) const = default;
};

inline cKey Key_Of(const cSplit& k, const cSplit& b)
{
    return {std::bit_cast<uint64_t>(k.Hi), std::bit_cast<uint64_t>(k.Lo),
            std::bit_cast<uint64_t>(b.Hi), std::bit_cast<uint64_t>(b.Lo)};
}

// A line's two points in whole numbers: every coordinate of a sweep is one, in [0, 2^31 + 2).
// A point given otherwise (not whole, or beyond 2^32) is marked by X1 = -1: no exact line is
// known for it.
struct cWhole_Line {
    int64_t X1, Y1, X2, Y2;
};

inline constexpr long double Whole_Limit = 0x1p32L;

inline cWhole_Line Whole_Of(const cLine_Point& p)
{
    for (const long double v : {p.X1, p.Y1, p.X2, p.Y2}) {
        if (!(v >= 0.0L && v <= Whole_Limit) ||
            v != static_cast<long double>(static_cast<int64_t>(v))) {
            return {-1, 0, 0, 0};
        }
    }
    return {static_cast<int64_t>(p.X1), static_cast<int64_t>(p.Y1), static_cast<int64_t>(p.X2),
            static_cast<int64_t>(p.Y2)};
}

// Whether two lines are one exact line: their coefficients (a, c, b) of c·y = a·x + b are
// proportional, c never 0 (X1 != X2); false where either has no whole points. Bit-identical K
// and B are taken for one line only where this holds: the deviation reads K and B alone, but the
// exact intersection, which the truths and the error measures take, is that of the exact lines.
inline bool Same_Exact_Line(const cWhole_Line& p, const cWhole_Line& q)
{
    if (p.X1 < 0 || q.X1 < 0) {
        return false;
    }
    const cLine_Integers l = Line_Integers(p.X1, p.Y1, p.X2, p.Y2);
    const cLine_Integers m = Line_Integers(q.X1, q.Y1, q.X2, q.Y2);
    return cInt128{l.A} * m.C == cInt128{m.A} * l.C && cInt128{l.B} * m.C == cInt128{m.B} * l.C;
}

// Lines that are one exact line and share their first point and the side of their second have
// bit-identical K and B: K is the one rounding of their common slope (a zero slope takes the
// sign of X1 - X2) and B = Y1 - K X1 the same operations on the same values.
inline bool Same_Computed_Line(const cWhole_Line& p, const cWhole_Line& q)
{
    return p.X1 == q.X1 && p.Y1 == q.Y1 && (p.X2 < p.X1) == (q.X2 < q.X1);
}

struct cKey_Hash {
    size_t operator()(const cKey& key) const
    {
        uint64_t h = key.K_Hi * 0x9E3779B97F4A7C15ull;
        h ^= key.K_Lo + 0x7F4A7C159E3779B9ull + (h << 6) + (h >> 2);
        h ^= key.B_Hi * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
        h ^= key.B_Lo + (h << 6) + (h >> 2);
        return static_cast<size_t>(h);
    }
};

// A kept line 2 while the tables are built: K and B as ordered keys of their two doubles (at 53
// bits of the one double; the low parts are then +0, held by no line).
// The low parts are held as floats (Low_As_Float), whose keys order them as their doubles.
template <class Real> struct cRaw_Line {
    uint64_t K_Hi, B_Hi;
    uint32_t K_Lo, B_Lo;
    uint32_t Index;
    uint32_t Copies = 1; // the lines of the range it stands for
    uint8_t Exact;

    cRaw_Line() = default;
    cRaw_Line(const cSplit& k, const cSplit& b, uint32_t index, uint8_t exact)
        : K_Hi(Order_Key(k.Hi)), B_Hi(Order_Key(b.Hi)), K_Lo(Order_Key(Low_As_Float(k.Lo))),
          B_Lo(Order_Key(Low_As_Float(b.Lo))), Index(index), Exact(exact)
    {
    }
};

template <> struct cRaw_Line<double> {
    static constexpr uint32_t K_Lo = uint32_t{1} << 31; // Order_Key(+0.0f)
    static constexpr uint32_t B_Lo = uint32_t{1} << 31;
    uint64_t K_Hi, B_Hi;
    uint32_t Index;
    uint32_t Copies = 1;
    uint8_t Exact;

    cRaw_Line() = default;
    cRaw_Line(const cSplit& k, const cSplit& b, uint32_t index, uint8_t exact)
        : K_Hi(Order_Key(k.Hi)), B_Hi(Order_Key(b.Hi)), Index(index), Exact(exact)
    {
    }
};

// How many lines 2 of [begin, end) pass the slope test against zero, |K| > 0.5, counted without
// computing them. K = dy / dx with dy = (i1 - i2) D and dx = X1 - X2 whole; the rounded |K| is
// above 0.5 exactly when 2 |dy| > |dx|, since a nonzero |2 dy - dx| is at least 1 and so
// |dy / dx| lies at least 2^-33 away from 0.5, far beyond a rounding of either precision.
uint64_t Count_Kept_Lines(const cGrid& grid, uint32_t begin, uint32_t end);

} // namespace fast_lines

namespace fast_lines {

inline constexpr size_t Block_Size = 16;
inline constexpr size_t Fan_Out = 16;
inline constexpr size_t Slab_Size = Block_Size * Fan_Out; // one level-1 box
// Units of work between two looks at Cancel_Flag (a box or pair bound is one unit, about 5 ns).
inline constexpr uint64_t Poll_Interval = 1u << 17;

} // namespace fast_lines

} // namespace search
