#include "exact/rational.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>

static_assert(sizeof(unsigned long) == 8, "GMP's unsigned long must hold 64 bits");

namespace {

void Require_Finite(bool finite)
{
    if (!finite)
        throw std::domain_error("an infinity or a NaN has no exact rational value");
}

// value·2^shift, exactly.
mpq_class Scaled(const mpz_class& value, long shift)
{
    mpq_class result(value);
    if (shift >= 0)
        mpq_mul_2exp(result.get_mpq_t(), result.get_mpq_t(), static_cast<mp_bitcnt_t>(shift));
    else
        mpq_div_2exp(result.get_mpq_t(), result.get_mpq_t(), static_cast<mp_bitcnt_t>(-shift));
    return result;
}

long Bit_Length(const mpz_class& value)
{
    return static_cast<long>(mpz_sizeinbase(value.get_mpz_t(), 2));
}

mpz_class Power_Of_Ten(long exponent)
{
    mpz_class result;
    mpz_ui_pow_ui(result.get_mpz_t(), 10, static_cast<unsigned long>(exponent));
    return result;
}

// Compares a with b·10^exponent (a, b > 0): negative, zero or positive.
int Compare_Scaled(const mpz_class& a, const mpz_class& b, long exponent)
{
    if (exponent >= 0)
        return cmp(a, b * Power_Of_Ten(exponent));
    return cmp(a * Power_Of_Ten(-exponent), b);
}

} // namespace

mpq_class Exact_Value(long double value)
{
    Require_Finite(std::isfinite(value));
    // value = m·2^exponent with 0.5 <= |m| < 1, so |m|·2^64 is the whole 64-bit significand.
    int exponent = 0;
    const long double m = std::frexp(value, &exponent);
    const auto significand = static_cast<uint64_t>(std::ldexp(std::fabs(m), 64));
    mpq_class result = Scaled(mpz_class(static_cast<unsigned long>(significand)), exponent - 64L);
    return value < 0 ? mpq_class(-result) : result;
}

mpq_class Exact_Value(double value)
{
    Require_Finite(std::isfinite(value));
    // mpq_set_d is exact for finite doubles.
    return mpq_class(value);
}

double Nearest_Double(const mpq_class& value)
{
    const int sign = sgn(value);
    if (sign == 0)
        return 0.0;
    const mpz_class n = abs(value.get_num());
    const mpz_class& d = value.get_den();
    // n/d lies in (2^(bn-bd-1), 2^(bn-bd+1)); scaled by 2^shift the quotient has 63 or 64 bits.
    // Its lowest bit, far below the double's rounding bit, absorbs a non-zero remainder as the
    // sticky bit, so the one conversion of the 64-bit integer below rounds the exact value.
    const long shift = 63 - (Bit_Length(n) - Bit_Length(d));
    mpz_class quotient;
    mpz_class remainder;
    if (shift >= 0) {
        const mpz_class scaled = n << static_cast<mp_bitcnt_t>(shift);
        mpz_tdiv_qr(quotient.get_mpz_t(), remainder.get_mpz_t(), scaled.get_mpz_t(), d.get_mpz_t());
    } else {
        const mpz_class scaled = d << static_cast<mp_bitcnt_t>(-shift);
        mpz_tdiv_qr(quotient.get_mpz_t(), remainder.get_mpz_t(), n.get_mpz_t(), scaled.get_mpz_t());
    }
    uint64_t bits = mpz_get_ui(quotient.get_mpz_t());
    if (remainder != 0)
        bits |= 1;
    const double magnitude = std::ldexp(static_cast<double>(bits), static_cast<int>(-shift));
    return sign < 0 ? -magnitude : magnitude;
}

std::optional<double> Ulps(const mpq_class& error, const mpq_class& exact, int digits)
{
    if (sgn(exact) == 0)
        return std::nullopt;
    const mpz_class n = abs(exact.get_num());
    const mpz_class& d = exact.get_den();
    // e = floor(log2(n/d)) is bn - bd or one less.
    long e = Bit_Length(n) - Bit_Length(d);
    const bool below =
        e >= 0 ? n < (d << static_cast<mp_bitcnt_t>(e)) : (n << static_cast<mp_bitcnt_t>(-e)) < d;
    if (below)
        --e;
    return Nearest_Double(Scaled(error.get_num(), digits - 1 - e) / error.get_den());
}

std::string Rational_Text(const mpq_class& value)
{
    // mpq_class keeps its value canonical: lowest terms, positive denominator, "p" when q = 1.
    return value.get_str(10);
}

std::string Decimal_Text(const mpq_class& value)
{
    constexpr long significant = 21;
    if (sgn(value) == 0)
        return "0";
    const mpz_class a = abs(value.get_num());
    const mpz_class& b = value.get_den();

    // The decimal exponent: 10^exponent <= a/b < 10^(exponent+1).
    long exponent = static_cast<long>(mpz_sizeinbase(a.get_mpz_t(), 10)) -
                    static_cast<long>(mpz_sizeinbase(b.get_mpz_t(), 10));
    while (Compare_Scaled(a, b, exponent) < 0)
        --exponent;
    while (Compare_Scaled(a, b, exponent + 1) >= 0)
        ++exponent;

    // The 21 significant digits: a/b·10^(20 - exponent), rounded to nearest, ties to even.
    const long scale = significant - 1 - exponent;
    mpz_class numerator = a;
    mpz_class denominator = b;
    if (scale >= 0)
        numerator *= Power_Of_Ten(scale);
    else
        denominator *= Power_Of_Ten(-scale);
    mpz_class digits_value;
    mpz_class remainder;
    mpz_tdiv_qr(digits_value.get_mpz_t(), remainder.get_mpz_t(), numerator.get_mpz_t(),
                denominator.get_mpz_t());
    const int half = cmp(remainder * 2, denominator);
    if (half > 0 || (half == 0 && mpz_odd_p(digits_value.get_mpz_t())))
        ++digits_value;
    if (digits_value == Power_Of_Ten(significant)) {
        digits_value = Power_Of_Ten(significant - 1);
        ++exponent;
    }
    const std::string digits = digits_value.get_str(10);

    std::string text = sgn(value) < 0 ? "-" : "";
    const auto trimmed = [](std::string fraction) {
        while (!fraction.empty() && fraction.back() == '0')
            fraction.pop_back();
        return fraction;
    };
    if (exponent < -4 || exponent >= significant) {
        text += digits[0];
        const std::string fraction = trimmed(digits.substr(1));
        if (!fraction.empty())
            text += "." + fraction;
        const long magnitude = exponent < 0 ? -exponent : exponent;
        text += exponent < 0 ? "e-" : "e+";
        if (magnitude < 10)
            text += '0';
        text += std::to_string(magnitude);
    } else if (exponent >= 0) {
        const auto whole = static_cast<size_t>(exponent + 1);
        text += digits.substr(0, whole);
        const std::string fraction = trimmed(digits.substr(whole));
        if (!fraction.empty())
            text += "." + fraction;
    } else {
        text += "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + trimmed(digits);
    }
    return text;
}
