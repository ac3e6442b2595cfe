#pragma once

#include "exact/truth.h"

// Lines and intersections computed in either precision with the operations, and their order, of
// the line record and the intersection formulas, for tests that need a run's values in both.

template <cRun_Real tReal> cLine_Case<tReal> Computed_Line(tReal x1, tReal y1, tReal x2, tReal y2)
{
    const tReal dy = y1 - y2;
    const tReal dx = x1 - x2;
    const tReal k = dy / dx;
    const tReal kx = k * x1;
    const tReal b = y1 - kx;
    return {x1, y1, x2, y2, k, b};
}

template <cRun_Real tReal>
cPair_Case<tReal> Computed_Pair(const cLine_Case<tReal>& line_1, const cLine_Case<tReal>& line_2)
{
    const tReal k1 = line_1.K;
    const tReal b1 = line_1.B;
    const tReal k2 = line_2.K;
    const tReal b2 = line_2.B;
    cPair_Case<tReal> pair{{line_1.X1, line_1.Y1, line_1.X2, line_1.Y2},
                           {line_2.X1, line_2.Y1, line_2.X2, line_2.Y2},
                           0,
                           0,
                           0,
                           0};
    const tReal d1 = b2 - b1;
    const tReal d2 = k1 - k2;
    pair.Xa = d1 / d2;
    const tReal k1_xa = k1 * pair.Xa;
    pair.Ya = k1_xa + b1;
    const tReal p = k1 * b2;
    const tReal q = k2 * b1;
    const tReal n = p - q;
    pair.Yb = n / d2;
    const tReal yb_b2 = pair.Yb - b2;
    pair.Xb = yb_b2 / k2;
    return pair;
}
