#pragma once

// The slopes of the lines 2 of a range: K = (Y1 - Y2) / (X1 - X2) depends on the two
// differences alone, so every line with the same X1 - X2 (an X2 pass of an X1 pass; on the grid
// a few per X2 value) and the same Y1 - Y2 shares one, and the table build divides once per
// slope instead of once per line, and twice never.

#include "search/call_points.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace search {
using namespace core;

template <class Real> class cSlope_Table {
public:
    // A slope as the exact sum of a double and a float (Split; the float +0 at 53 bits), in
    // 16 bytes, with its bucket (`Skipped` for a line that fails the slope test against zero).
    struct cSlope {
        double K_Hi;
        float K_Lo;
        uint32_t Bucket;

        Real K() const
        {
            if constexpr (sizeof(Real) == sizeof(double)) {
                return K_Hi;
            } else {
                return static_cast<Real>(K_Hi) + static_cast<Real>(K_Lo);
            }
        }
    };
    static constexpr uint32_t Skipped = UINT32_MAX;

    // `bucket_of(K)`: the bucket of a kept K. The passes are whole X1 passes of `grid`.
    template <class Bucket_Of>
    cSlope_Table(const cGrid& grid, const std::vector<cCall_Points>& passes, Bucket_Of&& bucket_of)
        : Values(grid.Values), Step(grid.Step), Diffs(2 * grid.Values - 1),
          Per_Pass(uint64_t{grid.Values} * grid.Values * grid.Values)
    {
        Column_Dx.reserve(passes.size() * Values);
        X1.reserve(passes.size());
        std::unordered_map<int64_t, uint32_t> dx_index;
        cLine_Of<Real> line(0, 0, 0, 0);
        for (const cCall_Points& pass : passes) {
            for (uint32_t x2 = 0; x2 < Values; ++x2) {
                // X2 is the same for every Y2 of an X2 pass (the nudge applies at its first Y2
                // and holds); X1 - X2 is a whole number, never 0.
                line.Place(pass.At(size_t{x2} * Values));
                const Real dx = line.X1 - line.X2;
                const auto [at, added] = dx_index.try_emplace(static_cast<int64_t>(dx), 0);
                if (added) {
                    at->second = static_cast<uint32_t>(dx_index.size() - 1);
                    Add_Slopes(line, bucket_of);
                }
                Column_Dx.push_back(at->second);
            }
            X1.push_back(line.X1);
        }
    }

    // Every slope of every X2 pass of every X1 pass, with how many lines of that X2 pass have it
    // (the pairs (Y1, Y2) with its difference): visit(slope, lines).
    template <class Visit> void Visit_Slopes(Visit&& visit) const
    {
        for (const uint32_t dx : Column_Dx) {
            for (uint32_t d = 0; d < Diffs; ++d) {
                visit(Slopes[size_t{dx} * Diffs + d], d >= Values - 1 ? Diffs - d : d + 1);
            }
        }
    }

    uint64_t Lines() const { return X1.size() * Per_Pass; }

    // The slope of the line at sweep index `index`.
    const cSlope& Of(uint64_t index) const { return Slopes[Place(index).Slope]; }

    // K and B of the line at `index`, bit for bit as cLine_Of::Calc_K_B computes them:
    // B = Y1 - K X1 from the same K.
    void K_B(uint64_t index, Real& k, Real& b) const
    {
        const cPlace place = Place(index);
        k = Slopes[place.Slope].K();
        const Real kx = k * X1[place.Pass];
        b = static_cast<Real>(uint64_t{place.Y1} * Step) - kx;
    }

private:
    // The slopes of the X2 pass `line` is in, by Y1 - Y2 from -(N - 1) D to (N - 1) D, as the
    // line's own computation gives them.
    template <class Bucket_Of> void Add_Slopes(cLine_Of<Real> line, Bucket_Of& bucket_of)
    {
        for (uint32_t d = 0; d < Diffs; ++d) {
            const uint32_t y1 = d >= Values - 1 ? d - (Values - 1) : 0;
            const uint32_t y2 = y1 + (Values - 1) - d;
            line.Y1 = static_cast<Real>(uint64_t{y1} * Step);
            line.Y2 = static_cast<Real>(uint64_t{y2} * Step);
            line.Calc_K_B(false);
            const Real zero = 0;
            const bool kept = Compare_Real<Real>(line.K, zero, false) >= 0;
            const fast_lines::cSplit k = fast_lines::Split(line.K);
            Slopes.push_back(
                {k.Hi, fast_lines::Low_As_Float(k.Lo), kept ? bucket_of(line.K) : Skipped});
        }
    }

    struct cPlace {
        size_t Pass;
        size_t Slope;
        uint32_t Y1;
    };

    // Sweep order within a pass: Y1, then X2, then Y2.
    cPlace Place(uint64_t index) const
    {
        const uint64_t pass = index / Per_Pass;
        const uint32_t r = static_cast<uint32_t>(index - pass * Per_Pass);
        const uint32_t square = Values * Values;
        const uint32_t y1 = r / square;
        const uint32_t rest = r - y1 * square;
        const uint32_t x2 = rest / Values;
        const uint32_t y2 = rest - x2 * Values;
        const size_t dx = Column_Dx[pass * Values + x2];
        return {static_cast<size_t>(pass), dx * Diffs + (y1 + Values - 1 - y2), y1};
    }

    uint32_t Values;
    uint64_t Step;
    uint32_t Diffs;
    uint64_t Per_Pass;
    // By X1 - X2, then Y1 - Y2.
    std::vector<cSlope> Slopes;
    // The X1 - X2 of each X2 pass of each X1 pass, as its place among the distinct ones.
    std::vector<uint32_t> Column_Dx;
    std::vector<Real> X1;
};

} // namespace search
