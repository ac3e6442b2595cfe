#pragma once

#include "core/exact_error.h"

#include <gmpxx.h>
#include <optional>
#include <string>

namespace exact {

// Exact rationals for the values of a run: the conversion of a computed value to the rational it
// stands for, the unit in the last place of an exact value, and the texts of a rational.

// The rational that a finite long double or double is exactly. Throws std::domain_error for an
// infinity or a NaN, which stand for no rational.
mpq_class Exact_Value(long double value);
mpq_class Exact_Value(double value);

// The rational a fixed-width true error stands for.
mpq_class Exact_Value(const core::cExact_Error& error);

// The double nearest to `value` (ties to even), for values whose double is normal.
double Nearest_Double(const mpq_class& value);

// `error` in units in the last place of `exact` for a significand of `digits` bits: for
// |exact| in [2^e, 2^(e+1)) the ulp is 2^(e - digits + 1) (2^(e-63) for 64 bits, 2^(e-52) for
// 53), and the result is the double nearest to error / ulp. Empty when `exact` is 0, which has no
// ulp. Requires error >= 0.
std::optional<double> Ulps(const mpq_class& error, const mpq_class& exact, int digits);

// "p/q" in lowest terms with q > 0, "p" when q = 1.
std::string Rational_Text(const mpq_class& value);

// The value rounded to 21 significant digits (to nearest, ties to even) in the general format of
// printf's %.21g: fixed notation for decimal exponents -4 to 20, otherwise d.ddde±XX, trailing
// zeros dropped; "." whatever the locale.
std::string Decimal_Text(const mpq_class& value);

} // namespace exact
