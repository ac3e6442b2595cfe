#pragma once

namespace core {

// The two points of a line, (X1, Y1) and (X2, Y2), as a sweep places them. Every grid value and
// its nudge is exact in both precisions, so one point type serves both.
struct cLine_Point {
    long double X1 = 0.0L;
    long double Y1 = 0.0L;
    long double X2 = 0.0L;
    long double Y2 = 0.0L;

    friend bool operator==(const cLine_Point&, const cLine_Point&) = default;
};

} // namespace core
