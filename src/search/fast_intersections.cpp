#include "search/fast_intersections.h"

// Placeholder until the fast engine lands: runs the reference pair step point by point.

cFast_Intersections::cFast_Intersections(uint32_t begin, uint32_t end, uint32_t discrete)
    : Begin(begin), End(end), Discrete(discrete)
{
}

cFast_Intersections::~cFast_Intersections() = default;

bool cFast_Intersections::Sweep(cThread_Deviation_Lines& worker, std::span<const cLine_Point> points)
{
    cLine line1(0.0L, 0.0L, 0.0L, 0.0L);
    cLine line2(0.0L, 0.0L, 0.0L, 0.0L);
    for (const cLine_Point& p : points) {
        line1.X1 = p.X1;
        line1.Y1 = p.Y1;
        line1.X2 = p.X2;
        line1.Y2 = p.Y2;
        if (!worker.Pair_Step(line1, line2))
            return false;
    }
    return true;
}
