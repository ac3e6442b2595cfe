#pragma once

#include "core/question.h"
#include "platform/fpu.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace search {
using namespace core;

// A-priori bounds on the two deviations of an intersection pair (K1, B1) x (K2, B2), in double,
// for the fast engine: a pair, or a whole box of lines 2, is skipped only when its bound is
// strictly below the record to beat. Every formula is written once for both precisions,
// parametrised by the unit roundoff u of the run's precision: u = 2^-64 for the x87 extended
// format, u = 2^-53 for double (cUnit).
//
// Derivation. Every operation of the run's precision gives op(a, b)(1 + e) with |e| <= u (no
// underflow or overflow can occur with a grid's magnitudes: |K| < 2^32, |B| < 2^63, see
// K_Magnitude and B_Magnitude below).
// gamma_k = k u / (1 - k u) bounds the product of k factors (1 + e)^(+-1). Let D = K1 - K2
// exactly, d2 = fl(D) = D (1 + e2); the pair is evaluated only when |d2| > 0.5 and |K2| > 0.5,
// so |D| > 0.5 / (1 + u) > 0.5 - 2^-54 for both u. Exact intersection:
// x* = (B2 - B1) / D, y* = K1 x* + B1 = (K1 B2 - K2 B1) / D = K2 x* + B2.
//
//   Xa = fl(fl(B2 - B1) / d2) = x* (1 + ta),  |ta| <= gamma3.
//   Ya = fl(fl(K1 Xa) + B1). With S = K1 Xa (1 + e4) + B1, S - y* = K1 x* ((1 + ta)(1 + e4) - 1),
//        so |Ya - y*| <= gamma4 (1 + u) |K1 x*| + u |y*|.
//   p = K1 B2 (1 + e6), q = K2 B1 (1 + e7), n = fl(p - q), Yb = fl(n / d2)
//        = (y* + (K1 B2 e6 - K2 B1 e7) / D)(1 + tb), |tb| <= gamma3,
//        so |Yb - y*| <= gamma3 |y*| + u (1 + gamma3) Ep,  Ep = (|K1 B2| + |K2 B1|) / |D|.
//   Xb = fl(fl(Yb - B2) / K2) = (Yb - B2)(1 + tc) / K2, |tc| <= gamma2, and x* = (y* - B2) / K2,
//        so |Xb - x*| <= (1 + gamma2) |Yb - y*| / |K2| + gamma2 |x*|.
//   devX = fl(|Xa - Xb|) <= (1 + u)(|Xa - x*| + |Xb - x*|), devY likewise with Ya, Yb.
//
// Collecting terms, the second-order factors (products of at most eight factors 1 + k u with
// k <= 4) stay below 1 + 2^6 u: 1 + 2^-58 for u = 2^-64, 1 + 2^-47 for u = 2^-53:
//   devX <= u (1 + 2^6 u) [5 |x*| + 3 |y*| / |K2| + Ep / |K2|]
//   devY <= u (1 + 2^6 u) [4 |K1 x*| + 4 |y*| + Ep]
// and with |y*| / |K2| = |K1 (B2 / K2) - B1| / |D|, Ep / |K2| = (|K1| |B2 / K2| + |B1|) / |D|:
//   devX <= u' (5 Xs + 3 Yq + |K1| |Q2| + |B1|) / |D|
//   devY <= u' (4 |K1| Xs + 4 Ys + |K1| |B2| + |K2| |B1|) / |D|
// with Xs = |B2 - B1|, Ys = |K1 B2 - K2 B1|, Q2 = B2 / K2 (the real quotient), Yq = |K1 Q2 - B1|.
// Where both lines have whole K and B below 2^(p - 3) (p = 64 or 53 the significand's bits:
// 2^61 or 2^50), B2 - B1 and K1 - K2 are exact too (e1 = e2 = 0): |Xa - x*| <= u |x*|,
// |Ya - y*| <= gamma2 (1 + u) |K1 x*| + u |y*|, |Yb - y*| <= gamma2 |y*| + u (1 + gamma2) Ep, so
// the coefficients 5, 3, 4, 4 of Xs, Yq, |K1| Xs, Ys become 3, 2, 2, 3. At 64 bits these are
// the lines through X2 = X1 + 1 at any X1 (K = Y2 - Y1 and B = Y1 - K X1 exact); at 53 bits
// those whose K X1 stays below 2^50. Is_Exact tests the computed values themselves.
// These keep the cancellations that make most bounds small; with Xs <= |B1| + |B2| and
// Ys <= |K1 B2| + |K2 B1| they give the looser u' (9|B1| + 5|B2| + 4|K1||B2|/|K2|) / |D| and
// u' (4|K1||B1| + 9|K1||B2| + 5|K2||B1|) / |D|.
//
// Over a box of lines 2 (K2 in [Kl, Kh], B2 in [Bl, Bh], Q2 in [Ql, Qh]) each numerator term is
// at most its value at an end of its interval (Xs, Yq are convex in one variable, Ys is bilinear,
// so its largest magnitude is at a corner), and |D| is at least the distance from K1 to [Kl, Kh],
// and in any case above 0.5 - 2^-54.
//
// Evaluation in double, margins term by term. The tables hold K2, B2 as their nearest doubles:
// within 2^-53 (relative) of the extended values, exact for 53 bits; the box ends are the exact
// extremes of those doubles; Q2 is one division of them, within 3 2^-53 < 2^-51 of the real
// quotient. Then:
//   Xs: |b2 - B1| of doubles within 2^-53 (|B1| + |B2|) of the true difference, the subtraction
//       2^-53 of its result: the factor 1 + 2^-52 and the allowance 2^-52 (|B1| + |B2|);
//   Ys: two products (2^-53 each, inputs 2 2^-53 each) and one subtraction: the factor
//       1 + 2^-52 and the allowance 2^-50 Ep (4 2^-53 + 2^-53 + second order < 2^-50);
//   Yq: Q2 within 2^-51, one product, one subtraction: 1 + 2^-52 and 2^-49 (|K1 Q2| + |B1|);
//   the slope gap: |K1 - K2| of doubles, 2^-50 (|K1| + |K2|) off at most and the factor
//       1 - 2^-50 on the difference;
//   the numerators: sums of positive products, under 30 operations, 2^-53 each, a factor
//       below 1 + 2^-48.
// The final factor 1 + 2^-40 of u' covers 1 + 2^-48 and the second-order 1 + 2^6 u (at most
// 1 + 2^-47) together; Below compares u' times the numerator with the record times the gap,
// two products of 2^-53 each, inside the same 2^-40 room. The audit test checks every deviation
// of sampled sweeps of both precisions against these bounds.
namespace fast_bounds {

// Whether the calling thread's units compute as the bounds assume: the bounds are evaluated in
// SSE doubles rounded to nearest without flushing to zero, and at 64 bits the pairs on the x87
// unit with a 64-bit significand rounded to nearest.
template <class Real> inline bool Units_As_Assumed()
{
    if (!platform::Sse_Is_Nearest_Without_Flush()) {
        return false;
    }
    if constexpr (sizeof(Real) == sizeof(double)) {
        return true;
    } else {
        return platform::Fpu_Is_Extended_Nearest();
    }
}

// The largest double not above `value`: a double lies above `value` exactly when it lies above
// this one, so a record or threshold in extended precision prunes through it.
inline double Double_Below(long double value)
{
    double d = static_cast<double>(value);
    if (static_cast<long double>(d) > value) {
        d = std::nextafter(d, -INFINITY);
    }
    return d;
}

// The magnitudes the bounds assume, tied to the grid's largest extent E = cGrid::Max_Extent:
// every coordinate lies below E (a nudged X2 is at most (N - 1) D + 1), and two points of a line
// differ by at least 1 in X, so |K| = |Y1 - Y2| / |X1 - X2| < E and |B| = |Y1 - K X1| < E + E^2.
inline constexpr double K_Magnitude = 0x1p32;
inline constexpr double B_Magnitude = 0x1p63;
static_assert(static_cast<double>(cGrid::Max_Extent) <= K_Magnitude,
              "a grid's slopes may exceed the bounds' assumed magnitude");
static_assert(cGrid::Max_Extent + cGrid::Max_Extent * cGrid::Max_Extent <=
                  static_cast<uint64_t>(B_Magnitude),
              "a grid's intercepts may exceed the bounds' assumed magnitude");

// The unit roundoff of a precision and the bound below which whole K and B make the differences
// of two lines' values exact.
template <class Real> struct cUnit;
template <> struct cUnit<long double> {
    static constexpr double U = 0x1p-64;
    static constexpr double Exact_Below = 0x1p61;
};
template <> struct cUnit<double> {
    static constexpr double U = 0x1p-53;
    static constexpr double Exact_Below = 0x1p50;
};

// u' = u with every allowance of the general bound.
template <class Real> inline constexpr double Ulp_Factor = (1.0 + 0x1p-40) * cUnit<Real>::U;
// The first-order relative error of a rounded value over its exact one, with room: 2^6 u.
template <class Real> inline constexpr double First_Order = 0x1p6 * cUnit<Real>::U;
// The margins of the evaluation in double (see the derivation above), each a relative error:
// One_Rounding, that of one rounding to double (2^-53) with room: a table's nearest double of an
// input, or one operation's result; Few_Roundings, that of a product or a difference of such
// inputs with its own rounding (4 2^-53 + 2^-53 and the second order, below 2^-50); and
// Quotient_Roundings, that of K1 Q2 - B1 with Q2 itself one division of two tables' doubles
// (within 3 2^-53 < 2^-51), one product and one subtraction more.
inline constexpr double One_Rounding = 0x1p-52;
inline constexpr double Few_Roundings = 0x1p-50;
inline constexpr double Quotient_Roundings = 0x1p-49;
// Smallest |K1 - K2| of an evaluated pair, rounded down: 0.5 / (1 + u) > 0.5 - 2^-54 for both u.
inline constexpr double Half_Gap = 0.5 - 0x1p-54;

// The coefficients of Xs, Yq (in the X bound) and |K1| Xs, Ys (in the Y bound).
struct cCoefficients {
    double X_Xs;
    double X_Yq;
    double Y_K1_Xs;
    double Y_Ys;
};
inline constexpr cCoefficients General{5.0, 3.0, 4.0, 4.0};
inline constexpr cCoefficients Exact{3.0, 2.0, 2.0, 3.0};

// Whether a double is a whole number (of magnitude below 2^62, so that the conversion is exact).
inline bool Is_Whole(double value)
{
    return std::fabs(value) < 0x1p62 && static_cast<double>(static_cast<int64_t>(value)) == value;
}

// Whether a line's K and B are whole numbers below 2^(p - 3), so that the differences of two
// such lines' values are exact in the run's precision. An extended value is the exact sum of its
// nearest double and the double rest, and it is whole exactly when both are.
inline bool Is_Exact(long double k, long double b)
{
    const double k_hi = static_cast<double>(k);
    const double b_hi = static_cast<double>(b);
    constexpr long double below = cUnit<long double>::Exact_Below;
    return std::fabs(k) < below && std::fabs(b) < below && Is_Whole(k_hi) &&
           Is_Whole(static_cast<double>(k - k_hi)) && Is_Whole(b_hi) &&
           Is_Whole(static_cast<double>(b - b_hi));
}

inline bool Is_Exact(double k, double b)
{
    constexpr double below = cUnit<double>::Exact_Below;
    return std::fabs(k) < below && std::fabs(b) < below && Is_Whole(k) && Is_Whole(b);
}

// Line 1 as the bounds see it: the nearest doubles to K1, B1 and their magnitudes.
struct cLine1 {
    double K;
    double B;
    double K_Abs;
    double B_Abs;
    bool Exact;
};

template <class Real> inline cLine1 Make_Line1(Real k1, Real b1)
{
    cLine1 line;
    line.K = static_cast<double>(k1);
    line.B = static_cast<double>(b1);
    line.K_Abs = std::fabs(line.K);
    line.B_Abs = std::fabs(line.B);
    line.Exact = Is_Exact(k1, b1);
    return line;
}

// The coefficients for line 1 against lines 2 that are all exact (`exact2`) or not.
inline const cCoefficients& Coefficients(const cLine1& l, bool exact2)
{
    return l.Exact && exact2 ? Exact : General;
}

// A lower bound on |K1 - K2| for every K2 in [k_low, k_high] whose pair passes the slope test.
inline double Slope_Gap(const cLine1& l, double k_low, double k_high)
{
    double gap = 0.0;
    if (l.K < k_low) {
        gap = k_low - l.K;
    } else if (l.K > k_high) {
        gap = l.K - k_high;
    }
    const double k_abs = std::max(std::fabs(k_low), std::fabs(k_high));
    gap = gap * (1.0 - Few_Roundings) - Few_Roundings * (l.K_Abs + k_abs);
    return std::max(gap, Half_Gap);
}

// Box_Numerator and Slope_Gap for a single line 2 (K2, B2, Q2 = B2 / K2 rounded), written
// branch-free so that a block of lines 2 is checked in vector registers. `exact` is 1 when both
// lines have whole K and B (the Exact coefficients), else 0.
struct cPair_Check {
    double Numerator;
    double Gap;
};

inline cPair_Check Pair_Numerator(const cLine1& l, double k2, double b2, double q2, double exact)
{
    const double k2_abs = std::fabs(k2);
    const double b2_abs = std::fabs(b2);
    const double q2_abs = std::fabs(q2);
    const double xs =
        std::fabs(b2 - l.B) * (1.0 + One_Rounding) + One_Rounding * (l.B_Abs + b2_abs);
    const double ep = l.K_Abs * b2_abs + k2_abs * l.B_Abs;
    const double ys = std::fabs(l.K * b2 - k2 * l.B) * (1.0 + One_Rounding) + Few_Roundings * ep;
    const double yq = std::fabs(l.K * q2 - l.B) * (1.0 + One_Rounding) +
                      Quotient_Roundings * (l.K_Abs * q2_abs + l.B_Abs);
    const double num_x =
        (5.0 - 2.0 * exact) * xs + (3.0 - exact) * yq + (l.K_Abs * q2_abs + l.B_Abs);
    const double num_y = (4.0 - 2.0 * exact) * l.K_Abs * xs + (4.0 - exact) * ys + ep;
    const double gap =
        std::fabs(l.K - k2) * (1.0 - Few_Roundings) - Few_Roundings * (l.K_Abs + k2_abs);
    return {std::max(num_x, num_y), std::max(gap, Half_Gap)};
}

// A sharper bound for single pairs, from the half-ulps of the rounded values rather than u
// times their size (up to twice as tight). With h(v) the half-ulp of the value v in the run's
// precision and
// the roundings d1 = (B2 - B1) + r1, d2 = D + r2, Xa = d1 / d2 + r3, P = K1 Xa + r4,
// Ya = P + B1 + r5, p = K1 B2 + r6, q = K2 B1 + r7, n = p - q + r8, Yb = n / d2 + r9,
// t = Yb - B2 + r10, Xb = t / K2 + r11, |ri| <= h(that value), the algebra is exact:
//   Xa - x* = (r1 - x* r2) / d2 + r3
//   Ya - y* = K1 (Xa - x*) + r4 + r5
//   Yb - y* = (r6 - r7 + r8 - y* r2) / d2 + r9
//   Xb - x* = (Yb - y* + r10) / K2 + r11.
// h(v) <= 2^floor(log2 V) u for any V >= |v|; the V used bound the values from above (from
// |x*|, |y*| and the products, with the first-order errors, 2^6 u of each magnitude, as slack),
// inflated by 2^-48 against their own double roundings and, at 53 bits, the u of the value's own
// rounding, so that no power of two is missed (every value here is 0 or far above the doubles'
// subnormal range). |d2| >= |D| (1 - u) > gap (1 - 4 u). The final subtractions (1 + u) and the
// double evaluation of these positive sums (under 40 operations, 2^-53 each) add a factor within
// 1 + 2^-44. Computed two pairs at a time in vector registers.
using cV2 = double __attribute__((vector_size(16)));
using cI2 = int64_t __attribute__((vector_size(16)));

inline cV2 V2_Abs(cV2 v)
{
    return reinterpret_cast<cV2>(reinterpret_cast<cI2>(v) & INT64_MAX);
}

inline cV2 V2_Max(cV2 a, cV2 b)
{
    return a > b ? a : b;
}

// An upper bound on the half-ulp of every value of the run's precision of magnitude at most
// `magnitude`.
template <class Real> inline cV2 V2_Half_Ulp(cV2 magnitude)
{
    const cV2 inflated = magnitude * (1.0 + 0x1p-48);
    const cI2 exponent = reinterpret_cast<cI2>(inflated) & INT64_C(0x7ff0000000000000);
    return reinterpret_cast<cV2>(exponent) * cUnit<Real>::U;
}

// The bound from upper bounds of |B2 - B1| (with its allowance), |K1 B2 - K2 B1| (likewise),
// |K1 B2| + |K2 B1|, |K2|, |B2|, |K1 - K2|, and lower bounds of |K1 - K2| and |K2|: every term
// grows with the upper bounds and falls with the lower ones, so a box's extremes bound all its
// pairs.
// The four bounds on |Xa - x*|, |Ya - y*|, |Xb - x*|, |Yb - y*| (before the final factor).
struct cSharp_Errors {
    cV2 Xa, Ya, Xb, Yb;
};

template <class Real>
inline cSharp_Errors Sharp_Errors_2(const cLine1& l, cV2 xs, cV2 ys, cV2 ep, cV2 k2_abs, cV2 k2_low,
                                    cV2 b2_abs, cV2 gap_low, cV2 gap_high)
{
    // Reciprocals of lower bounds of |D|, of the evaluated pair's |d2| (above 0.5) and of |K2|;
    // their own roundings are covered by the final factor.
    const cV2 half{0.5, 0.5};
    const cV2 inverse_gap = 1.0 / gap_low;
    constexpr double u = cUnit<Real>::U;
    constexpr double first = First_Order<Real>;
    const cV2 inverse_d2 = 1.0 / V2_Max(gap_low * (1.0 - 4.0 * u), half);
    const cV2 inverse_k2 = 1.0 / V2_Max(k2_low * (1.0 - One_Rounding), half);

    const cV2 x_up = xs * inverse_gap * (1.0 + Few_Roundings);
    const cV2 y_up = ys * inverse_gap * (1.0 + Few_Roundings);
    const cV2 slack = first * (l.K_Abs * x_up + y_up + ep * inverse_gap);

    const cV2 h_d2 = V2_Half_Ulp<Real>(gap_high);
    const cV2 error_xa = (V2_Half_Ulp<Real>(xs) + x_up * h_d2) * inverse_d2 +
                         V2_Half_Ulp<Real>(x_up * (1.0 + first));
    const cV2 error_ya = l.K_Abs * error_xa * (1.0 + Few_Roundings) +
                         V2_Half_Ulp<Real>(l.K_Abs * x_up * (1.0 + first)) +
                         V2_Half_Ulp<Real>(y_up + slack);
    const cV2 error_yb =
        (V2_Half_Ulp<Real>(l.K_Abs * b2_abs) + V2_Half_Ulp<Real>(k2_abs * l.B_Abs) +
         V2_Half_Ulp<Real>(ys + first * ep) + y_up * h_d2) *
            inverse_d2 +
        V2_Half_Ulp<Real>(y_up + slack);
    const cV2 t_up = k2_abs * x_up * (1.0 + Few_Roundings) + error_yb;
    const cV2 error_xb_part = (error_yb + V2_Half_Ulp<Real>(t_up)) * inverse_k2;
    const cV2 error_xb = error_xb_part + V2_Half_Ulp<Real>(x_up + error_xb_part);
    return {error_xa, error_ya, error_xb, error_yb};
}

template <class Real>
inline cV2 Sharp_Bound_2(const cLine1& l, cV2 xs, cV2 ys, cV2 ep, cV2 k2_abs, cV2 k2_low,
                         cV2 b2_abs, cV2 gap_low, cV2 gap_high)
{
    const cSharp_Errors e =
        Sharp_Errors_2<Real>(l, xs, ys, ep, k2_abs, k2_low, b2_abs, gap_low, gap_high);
    return V2_Max(e.Xa + e.Xb, e.Ya + e.Yb) * (1.0 + 0x1p-44);
}

// Slope_Gap of two boxes at once.
inline cV2 Box_Slope_Gap_2(const cLine1& l, cV2 k_low, cV2 k_high)
{
    const cV2 distance = V2_Max(V2_Max(k_low - l.K, l.K - k_high), cV2{0.0, 0.0});
    const cV2 k_abs = V2_Max(V2_Abs(k_low), V2_Abs(k_high));
    return V2_Max(distance * (1.0 - Few_Roundings) - Few_Roundings * (l.K_Abs + k_abs),
                  cV2{Half_Gap, Half_Gap});
}

template <class Real> inline cSharp_Errors Pair_Sharp_Errors_2(const cLine1& l, cV2 k2, cV2 b2)
{
    const cV2 k2_abs = V2_Abs(k2);
    const cV2 b2_abs = V2_Abs(b2);
    const cV2 slope_gap = V2_Abs(l.K - k2);
    const cV2 gap_low =
        V2_Max(slope_gap * (1.0 - Few_Roundings) - Few_Roundings * (l.K_Abs + k2_abs),
               cV2{Half_Gap, Half_Gap});
    const cV2 gap_high =
        slope_gap * (1.0 + Few_Roundings) + Few_Roundings * (l.K_Abs + k2_abs + 1.0);
    const cV2 xs = V2_Abs(b2 - l.B) * (1.0 + One_Rounding) + One_Rounding * (l.B_Abs + b2_abs);
    const cV2 ep = l.K_Abs * b2_abs + k2_abs * l.B_Abs;
    const cV2 ys = V2_Abs(l.K * b2 - k2 * l.B) * (1.0 + One_Rounding) + Few_Roundings * ep;
    return Sharp_Errors_2<Real>(l, xs, ys, ep, k2_abs, k2_abs, b2_abs, gap_low, gap_high);
}

template <class Real> inline cV2 Pair_Bound_2(const cLine1& l, cV2 k2, cV2 b2)
{
    const cSharp_Errors e = Pair_Sharp_Errors_2<Real>(l, k2, b2);
    return V2_Max(e.Xa + e.Xb, e.Ya + e.Yb) * (1.0 + 0x1p-44);
}

// The sharper bound for every pair of a box (its ends as in Box_Numerator), for two boxes at once.
template <class Real>
inline cSharp_Errors Box_Sharp_Errors_2(const cLine1& l, cV2 k_low, cV2 k_high, cV2 b_low,
                                        cV2 b_high)
{
    const cV2 b_abs = V2_Max(V2_Abs(b_low), V2_Abs(b_high));
    const cV2 k_abs = V2_Max(V2_Abs(k_low), V2_Abs(k_high));
    // Every line 2 has |K2| > 0.5: the box's least |K2| is k_low above zero, -k_high below it,
    // and a box across zero has no better lower bound than 0.5.
    const cV2 k_min = V2_Max(V2_Max(k_low, -k_high), cV2{0.5, 0.5});
    const cV2 xs = V2_Max(V2_Abs(b_low - l.B), V2_Abs(b_high - l.B)) * (1.0 + One_Rounding) +
                   One_Rounding * (l.B_Abs + b_abs);
    const cV2 ep = l.K_Abs * b_abs + k_abs * l.B_Abs;
    const cV2 c0 = V2_Abs(l.K * b_low - k_low * l.B);
    const cV2 c1 = V2_Abs(l.K * b_high - k_low * l.B);
    const cV2 c2 = V2_Abs(l.K * b_low - k_high * l.B);
    const cV2 c3 = V2_Abs(l.K * b_high - k_high * l.B);
    const cV2 ys =
        V2_Max(V2_Max(c0, c1), V2_Max(c2, c3)) * (1.0 + One_Rounding) + Few_Roundings * ep;
    const cV2 gap_low = Box_Slope_Gap_2(l, k_low, k_high);
    const cV2 gap_high = V2_Max(V2_Abs(l.K - k_low), V2_Abs(l.K - k_high)) * (1.0 + Few_Roundings) +
                         Few_Roundings * (l.K_Abs + k_abs + 1.0);
    return Sharp_Errors_2<Real>(l, xs, ys, ep, k_abs, k_min, b_abs, gap_low, gap_high);
}

template <class Real>
inline cSharp_Errors Box_Sharp_Errors(const cLine1& l, double k_low, double k_high, double b_low,
                                      double b_high)
{
    return Box_Sharp_Errors_2<Real>(l, cV2{k_low, k_low}, cV2{k_high, k_high}, cV2{b_low, b_low},
                                    cV2{b_high, b_high});
}

template <class Real>
inline double Box_Sharp_Bound(const cLine1& l, double k_low, double k_high, double b_low,
                              double b_high)
{
    const cSharp_Errors e = Box_Sharp_Errors<Real>(l, k_low, k_high, b_low, b_high);
    return (V2_Max(e.Xa + e.Xb, e.Ya + e.Yb) * (1.0 + 0x1p-44))[0];
}

// The same for one pair.
template <class Real> inline double Pair_Bound(const cLine1& l, double k2, double b2)
{
    return Pair_Bound_2<Real>(l, cV2{k2, k2}, cV2{b2, b2})[0];
}

// True when every K2 in [k_low, k_high] lies within 0.5 of K1, so that no pair of the box passes
// the slope test (|fl(K1 - K2)| <= 0.5 follows from |K1 - K2| <= 0.5, the rounding being
// monotonic and 0.5 exact). The margin covers the inputs' 2^-53 and the two subtractions.
inline bool Inside_Slope_Test(const cLine1& l, double k_low, double k_high)
{
    const double k_abs = std::max(std::fabs(k_low), std::fabs(k_high));
    const double margin = Few_Roundings * (l.K_Abs + k_abs + 1.0);
    return k_low - l.K >= -0.5 + margin && k_high - l.K <= 0.5 - margin;
}

// The numerator (in units of u') of the larger of the two deviation bounds, for lines 2 in the box.
inline double Box_Numerator(const cLine1& l, double k_low, double k_high, double b_low,
                            double b_high, double q_low, double q_high, const cCoefficients& c)
{
    const double b_abs = std::max(std::fabs(b_low), std::fabs(b_high));
    const double k_abs = std::max(std::fabs(k_low), std::fabs(k_high));
    const double q_abs = std::max(std::fabs(q_low), std::fabs(q_high));

    const double xs =
        std::max(std::fabs(b_low - l.B), std::fabs(b_high - l.B)) * (1.0 + One_Rounding) +
        One_Rounding * (l.B_Abs + b_abs);
    const double c0 = std::fabs(l.K * b_low - k_low * l.B);
    const double c1 = std::fabs(l.K * b_high - k_low * l.B);
    const double c2 = std::fabs(l.K * b_low - k_high * l.B);
    const double c3 = std::fabs(l.K * b_high - k_high * l.B);
    const double ep = l.K_Abs * b_abs + k_abs * l.B_Abs;
    const double ys =
        std::max(std::max(c0, c1), std::max(c2, c3)) * (1.0 + One_Rounding) + Few_Roundings * ep;
    const double yq = std::max(std::fabs(l.K * q_low - l.B), std::fabs(l.K * q_high - l.B)) *
                          (1.0 + One_Rounding) +
                      Quotient_Roundings * (l.K_Abs * q_abs + l.B_Abs);

    const double num_x = c.X_Xs * xs + c.X_Yq * yq + (l.K_Abs * q_abs + l.B_Abs);
    const double num_y = c.Y_K1_Xs * l.K_Abs * xs + c.Y_Ys * ys + ep;
    return std::max(num_x, num_y);
}

// Box_Numerator and Slope_Gap of two boxes at once, in vector registers: the same operations lane
// by lane (a maximum of equal values may differ in the sign of a zero, which changes no bound).
// `exact` is 1 in a lane where both lines have whole K and B (Exact's coefficients: 5 - 2 exact,
// 3 - exact, 4 - 2 exact, 4 - exact), else 0.
struct cBox_Check_2 {
    cV2 Numerator;
    cV2 Gap;
};

inline cBox_Check_2 Box_Check_2(const cLine1& l, cV2 k_low, cV2 k_high, cV2 b_low, cV2 b_high,
                                cV2 q_low, cV2 q_high, cV2 exact)
{
    const cV2 b_abs = V2_Max(V2_Abs(b_low), V2_Abs(b_high));
    const cV2 k_abs = V2_Max(V2_Abs(k_low), V2_Abs(k_high));
    const cV2 q_abs = V2_Max(V2_Abs(q_low), V2_Abs(q_high));

    const cV2 xs = V2_Max(V2_Abs(b_low - l.B), V2_Abs(b_high - l.B)) * (1.0 + One_Rounding) +
                   One_Rounding * (l.B_Abs + b_abs);
    const cV2 c0 = V2_Abs(l.K * b_low - k_low * l.B);
    const cV2 c1 = V2_Abs(l.K * b_high - k_low * l.B);
    const cV2 c2 = V2_Abs(l.K * b_low - k_high * l.B);
    const cV2 c3 = V2_Abs(l.K * b_high - k_high * l.B);
    const cV2 ep = l.K_Abs * b_abs + k_abs * l.B_Abs;
    const cV2 ys =
        V2_Max(V2_Max(c0, c1), V2_Max(c2, c3)) * (1.0 + One_Rounding) + Few_Roundings * ep;
    const cV2 yq =
        V2_Max(V2_Abs(l.K * q_low - l.B), V2_Abs(l.K * q_high - l.B)) * (1.0 + One_Rounding) +
        Quotient_Roundings * (l.K_Abs * q_abs + l.B_Abs);
    const cV2 num_x = (5.0 - 2.0 * exact) * xs + (3.0 - exact) * yq + (l.K_Abs * q_abs + l.B_Abs);
    const cV2 num_y = (4.0 - 2.0 * exact) * l.K_Abs * xs + (4.0 - exact) * ys + ep;

    const cV2 zero{0.0, 0.0};
    const cV2 distance = V2_Max(V2_Max(k_low - l.K, l.K - k_high), zero);
    const cV2 gap = V2_Max(distance * (1.0 - Few_Roundings) - Few_Roundings * (l.K_Abs + k_abs),
                           cV2{Half_Gap, Half_Gap});
    return {V2_Max(num_x, num_y), gap};
}

// True when no pair of the box can reach `limit` (the record to beat, or 0.5 if smaller: a
// deviation over the tolerance is always evaluated): Ulp_Factor * numerator / gap < limit, with
// the products compared so that their own roundings (2^-53 each) cannot turn the answer.
template <class Real> inline bool Below(double numerator, double gap, double limit)
{
    return Ulp_Factor<Real> * numerator < limit * gap;
}

// The bound itself, for the audit: no deviation of an evaluated pair in the box exceeds it.
template <class Real> inline double Bound(double numerator, double gap)
{
    return Ulp_Factor<Real> * numerator / gap * (1.0 + 0x1p-50);
}

} // namespace fast_bounds

} // namespace search
