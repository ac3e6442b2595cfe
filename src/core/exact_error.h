#pragma once

#include "core/wide_integer.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace core {

// The true error of a computed intersection coordinate, exactly, in fixed-width integers.
//
// A line through the whole points (X1, Y1), (X2, Y2) of a sweep (nudges included; every
// coordinate below 2^31 + 1) is c·y = a·x + b with a = Y1 - Y2, c = X1 - X2 and
// b = X1·Y2 - X2·Y1: |a|, |c| < 2^31 and |b| < 2^62. Two such lines meet at
// x* = (b2·c1 - b1·c2)/q and y* = (a1·b2 - a2·b1)/q with q = a1·c2 - a2·c1 (|q| < 2^63): both
// numerators are below 2^94 and fit 128 bits. A computed value v = ±m·2^s (m below 2^64) lies
// |v - p/q| = |±m·q·2^s - p| / q from p/q; for s < 0 that is |±m·q - p·2^-s| / (q·2^-s).

// A line's whole coefficients.
struct cLine_Integers {
    int64_t A = 0;
    int64_t C = 0;
    int64_t B = 0;
};

// A finite non-zero value as ±M·2^S with M whole, read from its bits (libm's frexp on a long
// double costs more than the whole exact error).
struct cSignificand {
    uint64_t M;
    int S;
    bool Negative;
};

// By reference: a value in memory is read there, not loaded into a register and stored again
// (an extended value's store and the reads of its parts would wait on one another).
inline cSignificand Significand_Of(const long double& value)
{
    unsigned char bytes[sizeof(long double)];
    std::memcpy(bytes, &value, sizeof bytes);
    uint64_t m;
    uint16_t sign_exponent;
    std::memcpy(&m, bytes, 8);
    std::memcpy(&sign_exponent, bytes + 8, 2);
    const int field = sign_exponent & 0x7fff;
    // Subnormals have the field 0 and the exponent of field 1.
    return {m, (field == 0 ? 1 : field) - 16383 - 63, (sign_exponent & 0x8000) != 0};
}

inline cSignificand Significand_Of(double value)
{
    const auto bits = std::bit_cast<uint64_t>(value);
    const int field = static_cast<int>((bits >> 52) & 0x7ff);
    const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
    const uint64_t m = field == 0 ? fraction : fraction | (uint64_t{1} << 52);
    return {m, (field == 0 ? 1 : field) - 1023 - 52, (bits >> 63) != 0};
}

// Requires whole coordinates in [0, 2^31] (the sweep's values exactly) and X1 != X2.
cLine_Integers Line_Integers(int64_t x1, int64_t y1, int64_t x2, int64_t y2);

// The exact intersection of two lines: X = P_X / Q, Y = P_Y / Q with Q > 0 (not reduced).
struct cExact_Point_Integers {
    cInt128 P_X = 0;
    cInt128 P_Y = 0;
    uint64_t Q = 0;
};

// False (and nothing written) for parallel lines (q = 0).
bool Intersection_Integers(const cLine_Integers& line_1, const cLine_Integers& line_2,
                           cExact_Point_Integers& point);

// A true error N / (Q·2^Shift), exactly (not reduced); 0 when N is 0.
struct cExact_Error {
    cWide<4> Numerator;
    uint64_t Denominator = 1;
    int32_t Shift = 0;

    bool Is_Zero() const { return Numerator.Is_Zero(); }
};

// -1, 0 or 1 as a is below, equal to or above b.
int Compare(const cExact_Error& a, const cExact_Error& b);

// Whether the error lies strictly above 1/2: the computed coordinate lies more than half a
// coordinate unit from the true one.
bool Exceeds_Half(const cExact_Error& error);

// floor(log2(error)) of a non-zero error.
int Binade_Of(const cExact_Error& error);

// |computed - p/q| for a finite computed long double or double and q > 0. Most cases take 128
// bits; wider ones 256. Throws std::overflow_error where the numerator would pass 256 bits,
// which needs a computed value some 2^129 times smaller than the true one (no formula comes near).
template <class Real> cExact_Error Error_Of(Real computed, cInt128 p, uint64_t q);

// The Real nearest to the error (ties to even) in the Real's own significand (64 or 53 bits),
// and the Real next below or equal to it (rounded toward zero), which lies in the error's own
// binade. Requires the error to lie within the Real's normal range.
template <class Real> Real Nearest_Of(const cExact_Error& error);
template <class Real> Real Truncated_Of(const cExact_Error& error);

extern template cExact_Error Error_Of<long double>(long double, cInt128, uint64_t);
extern template cExact_Error Error_Of<double>(double, cInt128, uint64_t);
extern template long double Nearest_Of<long double>(const cExact_Error&);
extern template double Nearest_Of<double>(const cExact_Error&);
extern template long double Truncated_Of<long double>(const cExact_Error&);
extern template double Truncated_Of<double>(const cExact_Error&);

} // namespace core
