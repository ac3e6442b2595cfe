#pragma once

#include "core/compare_long_double.h"
#include "core/deviation_tally.h"
#include "core/line_point.h"

#include <cassert>
#include <cstdint>
#include <string>

namespace core {

// One straight line y = K*x + B through (X1, Y1) and (X2, Y2), in the precision of Real
// (long double: the x87 80-bit format; double: IEEE binary64 computed with SSE2), with the worst
// deviation that its back-calculation checks have measured over its whole life.
template <class Real> class cLine_Of {
public:
    Real X1;
    Real Y1;
    Real X2;
    Real Y2;
    Real K;
    Real B;
    Real Deviation_Max = 0;
    Real X1_Deviation_Max = 0;
    Real Y1_Deviation_Max = 0;
    Real X2_Deviation_Max = 0;
    Real Y2_Deviation_Max = 0;
    // The report of a check over the tolerance: in Russian (the text the command line's JSON
    // keeps) and as its box shows it, in the user's language.
    std::string Error_Text;
    std::string Error_Text_Shown;
    // On: a check over the tolerance shows its box and is measured as the over-tolerance marker.
    // Off: no box, every deviation is measured as itself.
    bool Report = true;
    // Checks over the tolerance so far (each of a line's four counts).
    uint64_t Over_Tolerance_Count = 0;
    // When set, every check also adds its measured deviation (never the marker) to the tally.
    cDeviation_Tally* Tally = nullptr;

    cLine_Of(Real x1, Real y1, Real x2, Real y2) : X1(x1), Y1(y1), X2(x2), Y2(y2), K(0), B(0) {}
    explicit cLine_Of(const cLine_Point& at)
        : cLine_Of(static_cast<Real>(at.X1), static_cast<Real>(at.Y1), static_cast<Real>(at.X2),
                   static_cast<Real>(at.Y2))
    {
    }

    // The line's two points, and those of its worst case.
    cLine_Point Points() const { return {X1, Y1, X2, Y2}; }
    cLine_Point Worst_Points() const
    {
        return {X1_Deviation_Max, Y1_Deviation_Max, X2_Deviation_Max, Y2_Deviation_Max};
    }
    // Places the line at `at` (each value exact in Real).
    void Place(const cLine_Point& at)
    {
        X1 = static_cast<Real>(at.X1);
        Y1 = static_cast<Real>(at.Y1);
        X2 = static_cast<Real>(at.X2);
        Y2 = static_cast<Real>(at.Y2);
    }

    // K = (Y1 - Y2) / (X1 - X2), B = Y1 - K*X1. With `check` on, also computes the four
    // coordinates back from K and B, measures each deviation (boxes for those over the
    // tolerance when Report is on), raises the worst case on a strictly greater deviation, and
    // returns false with Error_Text filled when one was over the tolerance. Requires X1 != X2,
    // and Y1 != Y2 with `check` on.
    bool Calc_K_B(bool check)
    {
        assert(X1 != X2);
        assert(!check || Y1 != Y2);
        Real dy = Y1 - Y2;
        Real dx = X1 - X2;
        K = dy / dx;
        Real kx = K * X1;
        B = Y1 - kx;
        if (!check) {
            return true;
        }
        return Check_K_B();
    }

private:
    bool Check_K_B();
    template <bool report, bool tally> bool Check_K_B_As();
    void Raise_Worst_Case(Real deviation);
    [[gnu::noinline, gnu::cold]] void Tally_Measured(Real dev_x1, Real dev_y1, Real dev_x2,
                                                     Real dev_y2, Real x1_check, Real y1_check,
                                                     Real x2_check, Real y2_check);
    void Fill_Error_Text(Real x1_check, Real y1_check, Real x2_check, Real y2_check);
};

// The line record of the 64-bit question.
using cLine = cLine_Of<long double>;
// The line record of the 53-bit question.
using cLine_Double = cLine_Of<double>;

extern template class cLine_Of<long double>;
extern template class cLine_Of<double>;

} // namespace core
