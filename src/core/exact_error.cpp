/*
 * Measures how far a computed intersection coordinate lies from the true one without rounding.
 * Whole line coefficients give the true point as fractions over one positive Q, and the distance
 * to a computed value becomes a wide numerator over Q·2^Shift. Such errors are compared by
 * cross-multiplying, so rounding enters only when one is turned into a long double or double. That
 * step finds the error's binade, scales it to a whole number with two spare bits and rounds from
 * those.
 */
#include "core/exact_error.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace core {

namespace {

// |±a - ±b| from magnitudes and signs: a difference when the signs agree, else a sum.
template <class tValue>
tValue Distance(const tValue& a, bool a_negative, const tValue& b, bool b_negative)
{
    if (a_negative != b_negative) {
        return a.Plus(b);
    }
    // The smaller magnitude is taken from the larger, so the difference cannot go below zero;
    // equal values give 0.
    return Compare(a, b) >= 0 ? a.Minus(b) : b.Minus(a);
}

// floor(log2) estimate: an error lies in (2^(e - 1), 2^(e + 1)) for this e.
int Rough_Binade(const cExact_Error& error)
{
    return error.Numerator.Bit_Length() - Bit_Width(error.Denominator) - error.Shift;
}

// x ? y·2^shift for shift >= 0, without leaving the width.
template <size_t L> int Compare_Shifted(const cWide<L>& x, const cWide<L>& y, int shift)
{
    const int x_length = x.Bit_Length();
    const int y_length = y.Is_Zero() ? 0 : y.Bit_Length() + shift;
    // Unequal lengths decide without a shift. The shift below then gives y exactly x's length, so
    // no bit is pushed out of the width.
    if (x_length != y_length) {
        return x_length < y_length ? -1 : 1;
    }
    return Compare(x, y.Shifted_Left(shift));
}

// The error times 2^(digits + 1 - binade), floor, and whether anything was cut off: a whole
// number of digits + 2 bits.
struct cScaled {
    cWide<4> Whole;
    bool Sticky = false;
    int Binade = 0;
};

cScaled Scaled(const cExact_Error& error, int digits)
{
    cScaled scaled;
    scaled.Binade = Binade_Of(error);
    // Error = N / (Q·2^Shift), so its own Shift comes off the scaling. For 3/2 with 53 digits the
    // binade is 0 and the shift 54: 3·2^54 / 2 = 3·2^53, a number of 55 bits.
    const int shift = digits + 1 - scaled.Binade - error.Shift;
    cWide<4> numerator = error.Numerator;
    if (shift >= 0) {
        numerator = numerator.Shifted_Left(shift);
    } else {
        // Must be read before the right shift drops these bits.
        scaled.Sticky = numerator.Any_Below(-shift);
        numerator = numerator.Shifted_Right(-shift);
    }
    // Divide has to stay left of ||: it leaves the quotient in numerator, and a Sticky already set
    // would otherwise skip it.
    scaled.Sticky = numerator.Divide(error.Denominator) != 0 || scaled.Sticky;
    scaled.Whole = numerator;
    return scaled;
}

template <class Real> Real Rounded_Of(const cExact_Error& error, bool nearest)
{
    if (error.Is_Zero()) {
        return 0;
    }
    constexpr int digits = std::numeric_limits<Real>::digits;
    const cScaled scaled = Scaled(error, digits);
    uint64_t significand = scaled.Whole.Shifted_Right(2).Limb[0];
    int binade = scaled.Binade;
    // Bit 1 is worth half a unit of the significand; bit 0 and Sticky tell whether anything lies
    // beyond that half. An exact half rounds up only from an odd significand, which gives ties to
    // even.
    if (nearest && scaled.Whole.Bit(1) &&
        (scaled.Whole.Bit(0) || scaled.Sticky || (significand & 1) != 0)) {
        ++significand;
        // A 64-bit significand that overflows wraps to 0, while a 53-bit one reaches 2^53 and
        // shows as a bit above its digits.
        bool carried = significand == 0;
        if constexpr (digits < 64) {
            carried = significand >> digits != 0;
        }
        if (carried) {
            // Rounded up to the next power of two.
            return std::ldexp(static_cast<Real>(1), binade + 1);
        }
    }
    // The significand's top bit is worth 2^(digits - 1), so this exponent moves it to 2^binade:
    // for 3/2 as a double, 3·2^51 · 2^-52 = 1.5.
    return std::ldexp(static_cast<Real>(significand), binade - digits + 1);
}

} // namespace

cLine_Integers Line_Integers(int64_t x1, int64_t y1, int64_t x2, int64_t y2)
{
    // In field order A, C, B. Coordinates up to 2^31 keep each product within 2^62, so int64_t
    // holds the difference. (0, 1) and (2, 5) give A = -4, C = -2, B = -2, which is y = 2x + 1.
    return {y1 - y2, x1 - x2, x1 * y2 - x2 * y1};
}

bool Intersection_Integers(const cLine_Integers& line_1, const cLine_Integers& line_2,
                           cExact_Point_Integers& point)
{
    const cInt128 q = cInt128{line_1.A} * line_2.C - cInt128{line_2.A} * line_1.C;
    if (q == 0) {
        return false;
    }
    cInt128 p_x = cInt128{line_2.B} * line_1.C - cInt128{line_1.B} * line_2.C;
    cInt128 p_y = cInt128{line_1.A} * line_2.B - cInt128{line_2.A} * line_1.B;
    // Both numerators change sign with q, so the point stays the same while Q becomes positive:
    // -4/-4 is stored as 4/4.
    if (q < 0) {
        p_x = -p_x;
        p_y = -p_y;
    }
    point.P_X = p_x;
    point.P_Y = p_y;
    point.Q = static_cast<uint64_t>(q < 0 ? -q : q);
    return true;
}

template <class Real> cExact_Error Error_Of(Real computed, cInt128 p, uint64_t q)
{
    cExact_Error error;
    error.Denominator = q;
    const cUint128 p_magnitude = Magnitude(p);
    const bool p_negative = p < 0;
    if (computed == 0) {
        // A computed 0 has no exponent: the error is the exact value itself.
        error.Numerator = cWide<4>::From(p_magnitude);
        return error;
    }
    const cSignificand parts = Significand_Of(computed);
    const uint64_t m = parts.M;
    const int s = parts.S;
    const bool negative = parts.Negative;
    // Two factors below 2^64 have a product below 2^128, so nothing is lost. For a double 1.5
    // against 4/3, m = 3·2^51 and s = -52: the numerator is |9·2^51 - 4·2^52| = 2^51 over 3·2^52,
    // which is 1/6.
    const cUint128 m_q = cUint128{m} * q;
    const int up = s > 0 ? s : 0;    // the computed side's shift
    const int down = s < 0 ? -s : 0; // the exact side's shift, which is the denominator's
    error.Shift = down;
    const int computed_length = Bit_Length(m_q) + up;
    const int exact_length = p_magnitude == 0 ? 0 : Bit_Length(p_magnitude) + down;
    // Distance may add the two sides: two values below 2^126 sum to less than 2^127. The limit of
    // 255 below leaves the same kind of room in 256 bits.
    if (computed_length <= 126 && exact_length <= 126) {
        const cUint128 a = m_q << up;
        // An exact 0 has no bits to shift (and the shift may pass the width).
        const cUint128 b = p_magnitude == 0 ? 0 : p_magnitude << down;
        error.Numerator = cWide<4>::From(Distance(a, negative, b, p_negative));
        return error;
    }
    if (computed_length > 255 || exact_length > 255) {
        throw std::overflow_error("a true error too wide to be held exactly");
    }
    const cWide<4> a = cWide<4>::From(m_q).Shifted_Left(up);
    const cWide<4> b = cWide<4>::From(p_magnitude).Shifted_Left(down);
    error.Numerator = Distance(a, negative, b, p_negative);
    return error;
}

int Compare(const cExact_Error& a, const cExact_Error& b)
{
    const bool a_zero = a.Is_Zero();
    const bool b_zero = b.Is_Zero();
    // Zeros are settled first, since a numerator of 0 has no binade for the filter to estimate.
    if (a_zero || b_zero) {
        return a_zero && b_zero ? 0 : (a_zero ? -1 : 1);
    }
    // The filter: binades two apart decide without a product.
    const int a_rough = Rough_Binade(a);
    const int b_rough = Rough_Binade(b);
    // Then a > 2^(a_rough - 1) >= 2^(b_rough + 1) > b. With estimates only one apart the ranges
    // overlap and the products must decide.
    if (a_rough >= b_rough + 2) {
        return 1;
    }
    if (b_rough >= a_rough + 2) {
        return -1;
    }
    // a ? b  <=>  Na·Qb·2^Kb ? Nb·Qa·2^Ka.
    const cWide<5> x = a.Numerator.Times(b.Denominator);
    const cWide<5> y = b.Numerator.Times(a.Denominator);
    const int shift = a.Shift - b.Shift;
    // Only the difference of the shifts matters. A negative one would need a right shift that
    // loses bits, so the sides are swapped and the result negated.
    return shift >= 0 ? Compare_Shifted(x, y, shift) : -Compare_Shifted(y, x, -shift);
}

bool Exceeds_Half(const cExact_Error& error)
{
    cExact_Error half;
    half.Numerator = cWide<4>::From(1);
    half.Denominator = 2;
    return Compare(error, half) > 0;
}

int Binade_Of(const cExact_Error& error)
{
    const int numerator_top = error.Numerator.Bit_Length() - 1;
    const int denominator_top = Bit_Width(error.Denominator) - 1;
    // The quotient lies between 2^(t - 1) and 2^(t + 1), so one comparison with 2^t settles its
    // binade. For 4/3, t = 1 and 4 < 3·2, which gives 0. Shifting left on either side keeps every
    // bit.
    const int t = numerator_top - denominator_top;
    const cWide<4> denominator = cWide<4>::From(error.Denominator);
    const bool at_least = t >= 0 ? Compare(error.Numerator, denominator.Shifted_Left(t)) >= 0
                                 : Compare(error.Numerator.Shifted_Left(-t), denominator) >= 0;
    return (at_least ? t : t - 1) - error.Shift;
}

template <class Real> Real Nearest_Of(const cExact_Error& error)
{
    return Rounded_Of<Real>(error, true);
}

template <class Real> Real Truncated_Of(const cExact_Error& error)
{
    return Rounded_Of<Real>(error, false);
}

// The header declares these instantiations extern and the bodies are only here, so a further Real
// needs a line in both places.
template cExact_Error Error_Of<long double>(long double, cInt128, uint64_t);
template cExact_Error Error_Of<double>(double, cInt128, uint64_t);
template long double Nearest_Of<long double>(const cExact_Error&);
template double Nearest_Of<double>(const cExact_Error&);
template long double Truncated_Of<long double>(const cExact_Error&);
template double Truncated_Of<double>(const cExact_Error&);

} // namespace core
