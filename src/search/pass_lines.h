#pragma once

// The order in which a sweep visits the lines of a pass, written once for the lines 1 that a
// worker hands its intersections engine and the lines 2 that the engine builds its tables from.

#include "core/compare_long_double.h"
#include "core/line.h"
#include "core/question.h"
#include "search/sweep_grid.h"

#include <cstdint>

namespace search {
using namespace core;

// Walks the lines of one X1 pass (at x1) in sweep order, the X nudge included (Y1, X2, Y2 over
// the grid, X2 moved by 1 from X1 upward), in the precision of Real, handing each line to
// `visit(index, line)`, indexes from `index`. False when `visit` stopped it.
template <class Real, class Visit>
bool Visit_Pass_Lines(const cGrid& grid, Real x1, uint64_t& index, Visit&& visit)
{
    const cSweep_Grid<Real> sweep(grid);
    cLine_Of<Real> line(x1, 0, 0, 0);
    for (line.Y1 = 0; line.Y1 < sweep.Bound; line.Y1 = line.Y1 + sweep.Step) {
        for (line.X2 = 0; line.X2 < sweep.Bound; line.X2 = line.X2 + sweep.Step) {
            for (line.Y2 = 0; line.Y2 < sweep.Bound; line.Y2 = line.Y2 + sweep.Step) {
                if (Compare_Real<Real>(line.X1, line.X2, false) < 0) {
                    line.X2 = line.X2 + static_cast<Real>(1);
                }
                if (!visit(index, line)) {
                    return false;
                }
                ++index;
            }
        }
    }
    return true;
}

// The same over every X1 pass of [begin, end).
template <class Real, class Visit>
void Visit_Range_Lines(const cGrid& grid, uint32_t begin, uint32_t end, Visit&& visit)
{
    const Real step = static_cast<Real>(grid.Step);
    const Real bound = static_cast<Real>(end);
    uint64_t index = 0;
    for (Real x1 = static_cast<Real>(begin); x1 < bound; x1 = x1 + step) {
        if (!Visit_Pass_Lines<Real>(grid, x1, index, visit)) {
            return;
        }
    }
}

} // namespace search
