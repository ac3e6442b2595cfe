#pragma once

#include "core/line.h"
#include "exact/truth.h"
#include "search/intersection.h"

#include <random>

// The cases of a truth as a run computes them, in either precision: K and B by the line record,
// the intersection by the sweep's two formulas; and random lines of the default grid.

template <exact::cRun_Real tReal>
exact::cLine_Case<tReal> Computed_Line(tReal x1, tReal y1, tReal x2, tReal y2)
{
    core::cLine_Of<tReal> line(x1, y1, x2, y2);
    line.Calc_K_B(false);
    return {x1, y1, x2, y2, line.K, line.B};
}

template <exact::cRun_Real tReal>
exact::cPair_Case<tReal> Computed_Pair(const exact::cLine_Case<tReal>& line_1,
                                       const exact::cLine_Case<tReal>& line_2)
{
    const search::cIntersection_Of<tReal> point =
        search::Intersect(line_1.K, line_1.B, line_2.K, line_2.B);
    return {{line_1.X1, line_1.Y1, line_1.X2, line_1.Y2},
            {line_2.X1, line_2.Y1, line_2.X2, line_2.Y2},
            point.Xa,
            point.Ya,
            point.Xb,
            point.Yb};
}

// A line through two random points of the default grid (60 values of step 2,160,000), nudged as
// the lines sweep nudges it where the second point would share the first one's X or Y.
template <exact::cRun_Real tReal> exact::cLine_Case<tReal> Random_Grid_Line(std::mt19937_64& random)
{
    std::uniform_int_distribution<int> index(0, 59);
    const tReal x1 = static_cast<tReal>(index(random) * 2160000);
    const tReal y1 = static_cast<tReal>(index(random) * 2160000);
    tReal x2 = static_cast<tReal>(index(random) * 2160000);
    tReal y2 = static_cast<tReal>(index(random) * 2160000);
    if (x2 == x1) {
        x2 += 1;
    }
    if (y2 == y1) {
        y2 += 1;
    }
    return Computed_Line(x1, y1, x2, y2);
}
