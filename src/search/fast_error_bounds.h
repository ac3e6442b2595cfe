#pragma once

#include "core/exact_error.h"
#include "core/line.h"
#include "search/fast_bounds.h"

#include <cmath>
#include <limits>

namespace search {
using namespace core;

// A-priori bounds on one formula's true error, for the fast engine of an error measure: a pair,
// or a box of lines 2, is skipped only when its bound lies strictly below the record to beat.
//
// Derivation. Let (x*, y*) be the exact intersection of the computed lines y = K1 x + B1 and
// y = K2 x + B2, and (x**, y**) that of the exact lines through the pair's whole points, whose
// coefficients are K1*, B1*, K2*, B2*. A formula's result v (X or Y) lies from the truth at
//   |v - x**| <= |v - x*| + |x* - x**|   (and the same for Y),
// the first term the formula's rounding given the computed K and B, bounded by the sharp bounds of
// fast_bounds.h, which bound each of Xa, Ya, Xb, Yb against x* and y* on their own
// (Sharp_Errors_2; the deviation bound is their sums), the second the propagation of the lines'
// own errors.
//
// Per line, K* = a / c and B* = b / c exactly, with a = Y1 - Y2, c = X1 - X2 and
// b = X1 Y2 - X2 Y1 whole: |K - K*| and |B - B*| are computed exactly from them (fixed-width
// integers, as a candidate's error is) and rounded up to a double, once per line. They are
// often far below the half-ulps of K and B (at 64 bits 0 for a line through X2 = X1 + 1, whose K
// and B are whole), which matters most for the steep lines that make the largest coordinates.
// With dK_i = K_i - K_i*, dB_i = B_i - B_i*, D = K1 - K2 exactly and e = x* - x**, the equations
// x* D = B2 - B1 and x** (D - dK1 + dK2) = B2 - B1 - dB2 + dB1 give
//   e (D - dK1 + dK2) = dB2 - dB1 - x* (dK1 - dK2), so with k = |dK1| + |dK2|, b = |dB1| + |dB2|:
//   |x* - x**| <= ex = (b + |x*| k) / (|D| - k),
// and y* - y** = K1 e + dK1 x** + dB1 gives
//   |y* - y**| <= ey = |K1| ex + |dK1| (|x*| + ex) + |dB1|.
// Over a box of lines 2 every term is largest at its extremes: |x*| <= max |B2 - B1| / min |D|,
// k and b at the box's largest line errors. The double evaluation of these few positive terms
// (under 20 operations of 2^-53 each) and the sharp bounds' own final factor 1 + 2^-44 are
// covered by the factor Room.
namespace fast_error_bounds {

using fast_bounds::cV2;

inline constexpr double Room = 1.0 + 0x1p-40;

// A line's computed K and B with bounds on |K - K*| and |B - B*|.
template <class Real> struct cComputed_Line {
    Real K;
    Real B;
    double K_Error;
    double B_Error;
};

// The double next above |v - p/q| (0 when it is 0).
template <class Real> inline double Error_Above(Real v, cInt128 p, uint64_t q)
{
    const cExact_Error error = Error_Of(v, p, q);
    return error.Is_Zero() ? 0.0 : std::nextafter(Truncated_Of<double>(error), INFINITY);
}

// The line record's K and B from whole coordinates, with their exact errors rounded up: K* = a / c
// and B* = b / c.
template <class Real> inline cComputed_Line<Real> Computed(Real x1, Real y1, Real x2, Real y2)
{
    cLine_Of<Real> line(x1, y1, x2, y2);
    line.Calc_K_B(false);
    const cLine_Integers whole = Line_Integers(static_cast<int64_t>(x1), static_cast<int64_t>(y1),
                                               static_cast<int64_t>(x2), static_cast<int64_t>(y2));
    const bool negative = whole.C < 0;
    const auto c = static_cast<uint64_t>(negative ? -whole.C : whole.C);
    const double k_error = Error_Above(line.K, negative ? -cInt128{whole.A} : cInt128{whole.A}, c);
    const double b_error = Error_Above(line.B, negative ? -cInt128{whole.B} : cInt128{whole.B}, c);
    return {line.K, line.B, k_error, b_error};
}

// Line 1 as the bounds see it: the deviation bounds' view and its own errors.
struct cLine1 {
    fast_bounds::cLine1 Line;
    double K_Error;
    double B_Error;
};

// An upper bound on |B2 - B1| for the doubles of B2 in [b_low, b_high] (the doubles within 2^-53
// of the extended values, the subtraction's own rounding).
inline cV2 Intercept_Gap(const fast_bounds::cLine1& l, cV2 b_low, cV2 b_high)
{
    const cV2 b_abs = fast_bounds::V2_Max(fast_bounds::V2_Abs(b_low), fast_bounds::V2_Abs(b_high));
    return fast_bounds::V2_Max(fast_bounds::V2_Abs(b_low - l.B),
                               fast_bounds::V2_Abs(b_high - l.B)) *
               (1.0 + fast_bounds::One_Rounding) +
           fast_bounds::One_Rounding * (l.B_Abs + b_abs);
}

// The propagation bounds ex (X) and ey (Y) for |B2 - B1| <= xs and |K1 - K2| >= gap, with line
// 2's errors at most k2_error, b2_error.
struct cPropagation {
    cV2 X, Y;
};

inline cPropagation Propagation(const cLine1& l, cV2 xs, cV2 gap, cV2 k2_error, cV2 b2_error)
{
    const cV2 x_up = xs / gap * (1.0 + 0x1p-50);
    const cV2 kappa = l.K_Error + k2_error;
    const cV2 beta = l.B_Error + b2_error;
    const cV2 ex = (beta + x_up * kappa) / (gap - kappa);
    const cV2 ey = l.Line.K_Abs * ex + l.K_Error * (x_up + ex) + l.B_Error;
    return {ex, ey};
}

// The bounds of X (X) and Y (Y) of two boxes or two pairs.
struct cAxis_Bounds_2 {
    cV2 X, Y;
};

// Every pair of a box of lines 2 (K2 in [k_low, k_high], B2 in [b_low, b_high], errors at most
// k2_error, b2_error): the bounds of X and Y, for two boxes at once.
template <class Real, bool second>
inline cAxis_Bounds_2 Box_Axis_Bounds_2(const cLine1& l, cV2 k_low, cV2 k_high, cV2 b_low,
                                        cV2 b_high, cV2 k2_error, cV2 b2_error)
{
    const fast_bounds::cSharp_Errors rounding =
        fast_bounds::Box_Sharp_Errors_2<Real>(l.Line, k_low, k_high, b_low, b_high);
    const cPropagation propagation =
        Propagation(l, Intercept_Gap(l.Line, b_low, b_high),
                    fast_bounds::Box_Slope_Gap_2(l.Line, k_low, k_high), k2_error, b2_error);
    const cV2 x = (second ? rounding.Xb : rounding.Xa) + propagation.X;
    const cV2 y = (second ? rounding.Yb : rounding.Ya) + propagation.Y;
    return {x * Room, y * Room};
}

// The same for one box: the bounds of X (lane 0) and Y (lane 1).
template <class Real>
inline cV2 Box_Axis_Bounds(const cLine1& l, double k_low, double k_high, double b_low,
                           double b_high, double k2_error, double b2_error, bool second)
{
    auto bounds = [&]<bool formula_2>() {
        return Box_Axis_Bounds_2<Real, formula_2>(l, cV2{k_low, k_low}, cV2{k_high, k_high},
                                                  cV2{b_low, b_low}, cV2{b_high, b_high},
                                                  cV2{k2_error, k2_error}, cV2{b2_error, b2_error});
    };
    const cAxis_Bounds_2 both =
        second ? bounds.template operator()<true>() : bounds.template operator()<false>();
    return cV2{both.X[0], both.Y[0]};
}

// The bounds of X and Y of two pairs at once, line 1 against the lines 2 (K2, B2) of the lanes
// with their own errors: lane by lane the bound of a box that holds one line.
template <class Real, bool second>
inline cAxis_Bounds_2 Pair_Axis_Bounds_2(const cLine1& l, cV2 k2, cV2 b2, cV2 k2_error,
                                         cV2 b2_error)
{
    return Box_Axis_Bounds_2<Real, second>(l, k2, k2, b2, b2, k2_error, b2_error);
}

} // namespace fast_error_bounds

} // namespace search
