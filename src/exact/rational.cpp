#include "exact/rational.h"

#include <array>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace exact {

static_assert(sizeof(unsigned long) == 8, "GMP's unsigned long must hold 64 bits");

namespace {

void Require_Finite(bool finite)
{
    if (!finite) {
        throw std::domain_error("an infinity or a NaN has no exact rational value");
    }
}

long Bit_Length(const mpz_class& value)
{
    return static_cast<long>(mpz_sizeinbase(value.get_mpz_t(), 2));
}

// 10^exponent. The powers a text usually needs are made once; a larger one lives until the
// thread's next call.
const mpz_class& Power_Of_Ten(long exponent)
{
    static const std::array<mpz_class, 128> powers = [] {
        std::array<mpz_class, 128> table;
        table[0] = 1;
        for (size_t i = 1; i < table.size(); ++i) {
            table[i] = table[i - 1] * 10;
        }
        return table;
    }();
    if (exponent < static_cast<long>(powers.size())) {
        return powers[static_cast<size_t>(exponent)];
    }
    thread_local mpz_class large;
    mpz_ui_pow_ui(large.get_mpz_t(), 10, static_cast<unsigned long>(exponent));
    return large;
}

// The double nearest to |n|/d·2^scale, for n != 0 and d > 0.
double Nearest_Double(const mpz_class& n, const mpz_class& d, long scale)
{
    // |n|/d lies in (2^(bn-bd-1), 2^(bn-bd+1)); scaled by 2^shift the quotient has 63 or 64
    // bits. Its lowest bit, far below the double's rounding bit, absorbs a non-zero remainder as
    // the sticky bit, so the one conversion of the 64-bit integer below rounds the exact value.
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
    // mpz_get_ui gives the magnitude's low 64 bits, here all of them.
    uint64_t bits = mpz_get_ui(quotient.get_mpz_t());
    if (remainder != 0) {
        bits |= 1;
    }
    return std::ldexp(static_cast<double>(bits), static_cast<int>(scale - shift));
}

// Adds one to a string of decimal digits; false when it carried out of all of them.
bool Increment(std::string& digits)
{
    for (auto i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return true;
        }
        digits[i] = '0';
    }
    return false;
}

} // namespace

mpq_class Exact_Value(long double value)
{
    Require_Finite(std::isfinite(value));
    // The x87 format: a 64-bit significand with its leading bit, then 15 exponent bits (bias
    // 16383, 0 for subnormals, which scale as exponent 1) and the sign.
    unsigned char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    uint64_t significand = 0;
    uint16_t sign_exponent = 0;
    std::memcpy(&significand, bytes, sizeof significand);
    std::memcpy(&sign_exponent, bytes + sizeof significand, sizeof sign_exponent);
    const long biased = sign_exponent & 0x7fff;
    const long shift = (biased == 0 ? 1 : biased) - 16383 - 63;
    mpq_class result(mpz_class(static_cast<unsigned long>(significand)));
    if (sign_exponent & 0x8000) {
        result = -result;
    }
    if (shift >= 0) {
        mpq_mul_2exp(result.get_mpq_t(), result.get_mpq_t(), static_cast<mp_bitcnt_t>(shift));
    } else {
        mpq_div_2exp(result.get_mpq_t(), result.get_mpq_t(), static_cast<mp_bitcnt_t>(-shift));
    }
    return result;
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
    if (sign == 0) {
        return 0.0;
    }
    const double magnitude = Nearest_Double(value.get_num(), value.get_den(), 0);
    return sign < 0 ? -magnitude : magnitude;
}

std::optional<double> Ulps(const mpq_class& error, const mpq_class& exact, int digits)
{
    assert(sgn(error) >= 0);
    if (sgn(exact) == 0) {
        return std::nullopt;
    }
    if (sgn(error) == 0) {
        return 0.0;
    }
    const mpz_class n = abs(exact.get_num());
    const mpz_class& d = exact.get_den();
    // e = floor(log2(n/d)) is bn - bd or one less.
    long e = Bit_Length(n) - Bit_Length(d);
    const bool below =
        e >= 0 ? n < (d << static_cast<mp_bitcnt_t>(e)) : (n << static_cast<mp_bitcnt_t>(-e)) < d;
    if (below) {
        --e;
    }
    return Nearest_Double(abs(error.get_num()), error.get_den(), digits - 1 - e);
}

std::string Rational_Text(const mpq_class& value)
{
    // mpq_class keeps its value canonical: lowest terms, positive denominator, "p" when q = 1.
    return value.get_str(10);
}

std::string Decimal_Text(const mpq_class& value)
{
    constexpr long significant = 21;
    if (sgn(value) == 0) {
        return "0";
    }
    const mpz_class a = abs(value.get_num());
    const mpz_class& b = value.get_den();

    // sizeinbase counts da or da + 1 digits for a, db or db + 1 for b, so a/b lies in
    // (10^(da-db-2), 10^(da-db+2)). Scaled by 10^scale, its whole part has 23 to 25 digits:
    // the 21 wanted and at least two more, which with the remainder decide the rounding.
    const long da = static_cast<long>(mpz_sizeinbase(a.get_mpz_t(), 10));
    const long db = static_cast<long>(mpz_sizeinbase(b.get_mpz_t(), 10));
    const long scale = significant + 3 - da + db;
    mpz_class quotient;
    mpz_class remainder;
    if (scale >= 0) {
        const mpz_class numerator = a * Power_Of_Ten(scale);
        mpz_tdiv_qr(quotient.get_mpz_t(), remainder.get_mpz_t(), numerator.get_mpz_t(),
                    b.get_mpz_t());
    } else {
        const mpz_class denominator = b * Power_Of_Ten(-scale);
        mpz_tdiv_qr(quotient.get_mpz_t(), remainder.get_mpz_t(), a.get_mpz_t(),
                    denominator.get_mpz_t());
    }
    const std::string all_digits = quotient.get_str(10);
    // The decimal exponent: 10^exponent <= a/b < 10^(exponent+1).
    long exponent = static_cast<long>(all_digits.size()) - 1 - scale;
    std::string digits = all_digits.substr(0, significant);
    const std::string rest = all_digits.substr(significant);

    // To nearest, ties to even: the first dropped digit against 5, then everything after it.
    bool up = rest[0] > '5';
    if (rest[0] == '5') {
        const bool beyond_half =
            remainder != 0 || rest.find_first_not_of('0', 1) != std::string::npos;
        up = beyond_half || (digits.back() - '0') % 2 == 1;
    }
    if (up && !Increment(digits)) {
        digits = "1" + std::string(significant - 1, '0');
        ++exponent;
    }

    std::string text = sgn(value) < 0 ? "-" : "";
    const auto trimmed = [](std::string fraction) {
        while (!fraction.empty() && fraction.back() == '0') {
            fraction.pop_back();
        }
        return fraction;
    };
    if (exponent < -4 || exponent >= significant) {
        text += digits[0];
        const std::string fraction = trimmed(digits.substr(1));
        if (!fraction.empty()) {
            text += "." + fraction;
        }
        const long magnitude = exponent < 0 ? -exponent : exponent;
        text += exponent < 0 ? "e-" : "e+";
        if (magnitude < 10) {
            text += '0';
        }
        text += std::to_string(magnitude);
    } else if (exponent >= 0) {
        const auto whole = static_cast<size_t>(exponent + 1);
        text += digits.substr(0, whole);
        const std::string fraction = trimmed(digits.substr(whole));
        if (!fraction.empty()) {
            text += "." + fraction;
        }
    } else {
        text += "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + trimmed(digits);
    }
    return text;
}

mpq_class Exact_Value(const core::cExact_Error& error)
{
    mpz_class numerator;
    mpz_import(numerator.get_mpz_t(), error.Numerator.Limb.size(), -1, sizeof(uint64_t), 0, 0,
               error.Numerator.Limb.data());
    mpz_class denominator;
    mpz_import(denominator.get_mpz_t(), 1, -1, sizeof(uint64_t), 0, 0, &error.Denominator);
    denominator <<= static_cast<mp_bitcnt_t>(error.Shift);
    mpq_class value(numerator, denominator);
    value.canonicalize();
    return value;
}

} // namespace exact
