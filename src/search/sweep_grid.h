#pragma once

#include "core/question.h"

#include <cstdint>

namespace search {
using namespace core;

// The grid as a sweep in the precision of Real sees it: the step D, the exclusive bound N·D of
// Y1, X2, Y2 (and of the whole axis), both exact, and the inner progress's R, the Real nearest
// to 1/(N·D) (one correctly rounded division).
template <class Real> struct cSweep_Grid {
    Real Step;
    Real Bound;
    Real Inner_R;

    explicit cSweep_Grid(const cGrid& grid)
        : Step(static_cast<Real>(grid.Step)), Bound(static_cast<Real>(grid.Extent())),
          Inner_R(static_cast<Real>(1) / static_cast<Real>(grid.Extent()))
    {
    }
};

} // namespace search
