#pragma once

#include "core/line_point.h"

#include <array>

namespace search {
using namespace core;

// The intersections mode's worst case: the deviation, the two points of each line and the
// intersection by the formula whose deviation set it. At 53 bits every value is a double's,
// held exactly.
struct cPair_Record {
    long double Deviation_Max = 0.0L;
    cLine_Point Line1;
    cLine_Point Line2;
    long double X12 = 0.0L;
    long double Y12 = 0.0L;

    // The ten coordinates: both lines' points, then X12 and Y12.
    std::array<long double, 10> Coordinates() const
    {
        return {Line1.X1, Line1.Y1, Line1.X2, Line1.Y2, Line2.X1,
                Line2.Y1, Line2.X2, Line2.Y2, X12,      Y12};
    }
    // The deviation, then the ten coordinates, for code that treats them alike (comparisons,
    // outputs).
    std::array<long double, 11> Values() const
    {
        const std::array<long double, 10> c = Coordinates();
        return {Deviation_Max, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9]};
    }
};

} // namespace search
