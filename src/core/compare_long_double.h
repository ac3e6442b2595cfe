#pragma once

#include <cfloat>

namespace core {

static_assert(LDBL_MANT_DIG == 64,
              "linedrift needs the x87 80-bit long double (64-bit significand)");
static_assert(DBL_MANT_DIG == 53, "linedrift needs IEEE binary64 double");
// double is computed in its own format (SSE2), never in a wider one.
static_assert(FLT_EVAL_METHOD == 0, "linedrift needs double computed without excess precision");

// Tolerance of every comparison: a difference of exactly 0.5 still agrees.
inline constexpr long double Tolerance = 0.5L;
// Result of the equality test (report off) when the values agree.
inline constexpr long double Equal_Marker = -1.0L;
// Result of the measurement (report on) after a deviation over the tolerance was reported.
inline constexpr long double Over_Tolerance_Marker = 1000000001.0L;

// Shows the over-tolerance report for `diff` and returns Over_Tolerance_Marker. Kept out of line
// so that the hot path of Compare_Long_Double stays one subtraction, one fabs and one compare.
[[gnu::noinline, gnu::cold]] long double Report_Over_Tolerance(long double diff);

// The absolute value in the operand's own format.
inline long double Abs_Of(long double value)
{
    return __builtin_fabsl(value);
}
inline double Abs_Of(double value)
{
    return __builtin_fabs(value);
}

// |a - b| against the tolerance 0.5, in the precision of Real (long double: the 64-bit
// significand; double: 53 bits). Report off: -1 when the values agree, else the difference.
// Report on: the difference when it is at most 0.5; otherwise a message box is shown (and closed)
// and the marker 1,000,000,001 is returned. A NaN difference is never greater, so it agrees. The
// constants are exact in both formats.
template <class Real> inline Real Compare_Real(const Real& a, const Real& b, bool report)
{
    Real diff = a - b;
    diff = Abs_Of(diff);
    if (diff > static_cast<Real>(Tolerance)) {
        if (!report) {
            return diff;
        }
        return static_cast<Real>(Report_Over_Tolerance(diff));
    }
    return report ? diff : static_cast<Real>(Equal_Marker);
}

inline long double Compare_Long_Double(const long double& a, const long double& b, bool report)
{
    return Compare_Real<long double>(a, b, report);
}

} // namespace core
