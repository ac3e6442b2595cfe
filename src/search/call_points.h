#pragma once

// The line-1 points of one call of the fast engine: either a list the caller holds, or a whole
// X1 pass of the grid, whose points follow from their index and are never stored (a pass of the
// 100-value grid has a million of them).

#include "core/line.h"
#include "core/line_point.h"
#include "core/question.h"
#include "search/fast_lines.h"
#include "search/pass_lines.h"

#include <cstdint>
#include <span>
#include <vector>

namespace search {
using namespace core;

class cCall_Points {
public:
    cCall_Points() = default;
    explicit cCall_Points(std::span<const cLine_Point> given) : Given(given), Count(given.size()) {}
    // The X1 pass at x1 in sweep order, as Visit_Pass_Lines gives it. X2 depends on the X2 and
    // Y2 passes alone (the X2 loop starts anew at every Y1), so one table of N·N values and the
    // whole Y1, Y2 = i·D place every point.
    cCall_Points(const cGrid& grid, long double x1)
        : Pass(true), X1(x1), Values(grid.Values), Square(grid.Values * grid.Values),
          Step(grid.Step), Count(size_t{grid.Values} * grid.Values * grid.Values)
    {
        const size_t square = size_t{Values} * Values;
        X2.reserve(square);
        uint64_t index = 0;
        Visit_Pass_Lines<long double>(grid, x1, index, [&](uint64_t, const cLine& line) {
            X2.push_back(static_cast<uint32_t>(line.X2));
            return X2.size() < square;
        });
        X1_Whole = static_cast<int64_t>(x1);
    }

    size_t Size() const { return Count; }
    bool Is_Pass() const { return Pass; }

    cLine_Point At(size_t p) const
    {
        if (!Pass) {
            return Given[p];
        }
        // Indexes below 2^20 (100^3): 32-bit divisions.
        const uint32_t index = static_cast<uint32_t>(p);
        const uint32_t y1 = index / Square;
        const uint32_t rest = index - y1 * Square;
        const uint32_t y2 = rest % Values;
        return {X1, Whole(y1), static_cast<long double>(X2[rest]), Whole(y2)};
    }

    // The same in whole numbers (every coordinate of a sweep is one).
    fast_lines::cWhole_Line Whole_At(size_t p) const
    {
        if (!Pass) {
            return fast_lines::Whole_Of(Given[p]);
        }
        const uint32_t index = static_cast<uint32_t>(p);
        const uint32_t y1 = index / Square;
        const uint32_t rest = index - y1 * Square;
        const uint32_t y2 = rest % Values;
        return {X1_Whole, static_cast<int64_t>(uint64_t{y1} * Step), int64_t{X2[rest]},
                static_cast<int64_t>(uint64_t{y2} * Step)};
    }

    // Every point in order, placed in `line`: visit(index, line).
    template <class Real, class Visit> void Visit_All(Visit&& visit) const
    {
        cLine_Of<Real> line(0, 0, 0, 0);
        if (!Pass) {
            for (size_t p = 0; p < Count; ++p) {
                line.Place(Given[p]);
                visit(p, line);
            }
            return;
        }
        size_t p = 0;
        line.X1 = static_cast<Real>(X1);
        for (uint32_t y1 = 0; y1 < Values; ++y1) {
            line.Y1 = static_cast<Real>(Whole(y1));
            size_t rest = 0;
            for (uint32_t x2 = 0; x2 < Values; ++x2) {
                for (uint32_t y2 = 0; y2 < Values; ++y2, ++rest, ++p) {
                    line.X2 = static_cast<Real>(X2[rest]);
                    line.Y2 = static_cast<Real>(Whole(y2));
                    visit(p, line);
                }
            }
        }
    }

    // The points as a list, for a sweep that needs one (the reference pair step).
    std::vector<cLine_Point> List() const
    {
        std::vector<cLine_Point> points(Count);
        for (size_t p = 0; p < Count; ++p) {
            points[p] = At(p);
        }
        return points;
    }

private:
    long double Whole(size_t i) const { return static_cast<long double>(uint64_t{i} * Step); }

    std::span<const cLine_Point> Given;
    bool Pass = false;
    long double X1 = 0.0L;
    uint32_t Values = 0;
    uint32_t Square = 0;
    uint32_t Step = 0;
    size_t Count = 0;
    int64_t X1_Whole = 0;
    // X2 by X2 pass, then Y2 pass: a whole number below 2^31 + 2 (the grid's, nudged).
    std::vector<uint32_t> X2;
};

} // namespace search
