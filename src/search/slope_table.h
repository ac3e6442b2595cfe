#pragma once

// The slopes of the lines 2 of a range, one per X1 pass, X2 pass and difference Y1 - Y2: every
// line of a pass with the same X2 and the same Y1 - Y2 has the same K, so the table build divides
// once per slope instead of once per line, and twice never.

#include "search/call_points.h"

#include <cstdint>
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
        Slopes.reserve(passes.size() * Values * Diffs);
        X1.reserve(passes.size());
        cLine_Of<Real> line(0, 0, 0, 0);
        for (const cCall_Points& pass : passes) {
            for (uint32_t x2 = 0; x2 < Values; ++x2) {
                for (uint32_t d = 0; d < Diffs; ++d) {
                    // A line with Y1 - Y2 = (d - (N - 1)) D; X2 is the same for every Y2 of an
                    // X2 pass (the nudge applies at its first Y2 and holds).
                    const uint32_t y1 = d >= Values - 1 ? d - (Values - 1) : 0;
                    const uint32_t y2 = y1 + (Values - 1) - d;
                    line.Place(pass.At((size_t{y1} * Values + x2) * Values + y2));
                    line.Calc_K_B(false);
                    const Real zero = 0;
                    const bool kept = Compare_Real<Real>(line.K, zero, false) >= 0;
                    const fast_lines::cSplit k = fast_lines::Split(line.K);
                    Slopes.push_back(
                        {k.Hi, fast_lines::Low_As_Float(k.Lo), kept ? bucket_of(line.K) : Skipped});
                }
            }
            X1.push_back(line.X1);
        }
    }

    uint64_t Lines() const { return X1.size() * Per_Pass; }

    // How many lines of the slope at `s` (in table order) a pass holds: the pairs (Y1, Y2) with
    // its difference.
    uint32_t Multiplicity(size_t s) const
    {
        const uint32_t d = static_cast<uint32_t>(s % Diffs);
        return d >= Values - 1 ? Values - (d - (Values - 1)) : d + 1;
    }
    size_t Size() const { return Slopes.size(); }
    const cSlope& operator[](size_t s) const { return Slopes[s]; }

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
        return {static_cast<size_t>(pass), (pass * Values + x2) * Diffs + (y1 + Values - 1 - y2),
                y1};
    }

    uint32_t Values;
    uint64_t Step;
    uint32_t Diffs;
    uint64_t Per_Pass;
    std::vector<cSlope> Slopes;
    std::vector<Real> X1;
};

} // namespace search
