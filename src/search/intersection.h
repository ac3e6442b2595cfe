#pragma once

#include <cstdint>

namespace search {

// The intersection of y = K1*x + B1 with y = K2*x + B2 by the two formulas whose disagreement the
// intersections mode measures. Every operation is one operation of the precision of Real
// (long double: x87, 64-bit significand; double: SSE2, 53 bits) in exactly this order;
// |K1 - K2| > 0.5 and |K2| > 0.5 keep the divisors away from zero.
template <class Real> struct cIntersection_Of {
    Real Xa;
    Real Ya;
    Real Xb;
    Real Yb;
};

using cIntersection = cIntersection_Of<long double>;

// One formula's X and Y alone: the first formula's (second = false) or the second's.
template <class Real> struct cFormula_Point {
    Real X;
    Real Y;
};

template <bool second, class Real>
inline cFormula_Point<Real> Intersect_By(Real k1, Real b1, Real k2, Real b2)
{
    cFormula_Point<Real> result;
    if constexpr (!second) {
        // Xa = (B2 - B1) / (K1 - K2), Ya = K1*Xa + B1.
        const Real d1 = b2 - b1;
        const Real d2 = k1 - k2;
        result.X = d1 / d2;
        const Real k1_xa = k1 * result.X;
        result.Y = k1_xa + b1;
    } else {
        // Yb = (K1*B2 - K2*B1) / (K1 - K2), Xb = (Yb - B2) / K2.
        const Real p = k1 * b2;
        const Real q = k2 * b1;
        const Real n = p - q;
        const Real d2b = k1 - k2;
        result.Y = n / d2b;
        const Real yb_b2 = result.Y - b2;
        result.X = yb_b2 / k2;
    }
    return result;
}

// Both formulas, the first then the second.
template <class Real> inline cIntersection_Of<Real> Intersect(Real k1, Real b1, Real k2, Real b2)
{
    const cFormula_Point<Real> a = Intersect_By<false>(k1, b1, k2, b2);
    const cFormula_Point<Real> b = Intersect_By<true>(k1, b1, k2, b2);
    return {a.X, a.Y, b.X, b.Y};
}

} // namespace search
