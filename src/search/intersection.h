#pragma once

// The intersection of y = K1*x + B1 with y = K2*x + B2 by the two formulas whose disagreement the
// intersections mode measures. Every operation is one extended-precision operation in exactly
// this order; |K1 - K2| > 0.5 and |K2| > 0.5 keep the divisors away from zero.
struct cIntersection {
    long double Xa;
    long double Ya;
    long double Xb;
    long double Yb;
};

inline cIntersection Intersect(long double k1, long double b1, long double k2, long double b2)
{
    cIntersection result;
    // First formula: Xa = (B2 - B1) / (K1 - K2), Ya = K1*Xa + B1.
    const long double d1 = b2 - b1;
    const long double d2 = k1 - k2;
    result.Xa = d1 / d2;
    const long double k1_xa = k1 * result.Xa;
    result.Ya = k1_xa + b1;
    // Second formula: Yb = (K1*B2 - K2*B1) / (K1 - K2), Xb = (Yb - B2) / K2.
    const long double p = k1 * b2;
    const long double q = k2 * b1;
    const long double n = p - q;
    const long double d2b = k1 - k2;
    result.Yb = n / d2b;
    const long double yb_b2 = result.Yb - b2;
    result.Xb = yb_b2 / k2;
    return result;
}
