/*
 * Measures how far computed line coefficients and intersections lie from the exact ones. Inputs
 * become rationals first, so the reference values carry no rounding; only the check values are
 * recomputed in the run's own arithmetic. Lines and pairs share the same path: build the exact
 * line or point, then pass each computed value with its exact counterpart to Error_Of. A
 * non-finite value stops the work with std::domain_error.
 */
#include "exact/truth.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace exact {

namespace {

// 1 when a is the smaller error, 2 when b is, 0 for a tie.
int Nearer(const cError& a, const cError& b)
{
    const int order = cmp(a.Absolute, b.Absolute);
    return order < 0 ? 1 : order > 0 ? 2 : 0;
}

} // namespace

template <cRun_Real tReal> cExact_Line Exact_Line(tReal x1, tReal y1, tReal x2, tReal y2)
{
    const mpq_class exact_x1 = Exact_Value(x1);
    const mpq_class exact_y1 = Exact_Value(y1);
    const mpq_class dx = exact_x1 - Exact_Value(x2);
    // Tested before the division because GMP does not report a zero divisor as a C++ exception.
    // Points (0, 1) and (2, 5) give dx = -2, dy = -4, so K = 2 and B = 1.
    if (sgn(dx) == 0) {
        throw std::domain_error("a line through two points with the same X has no slope");
    }
    const mpq_class dy = exact_y1 - Exact_Value(y2);
    cExact_Line line;
    line.K = dy / dx;
    line.B = exact_y1 - line.K * exact_x1;
    return line;
}

cExact_Point Exact_Intersection(const cExact_Line& line_1, const cExact_Line& line_2)
{
    const mpq_class dk = line_1.K - line_2.K;
    if (sgn(dk) == 0) {
        throw std::domain_error("parallel lines have no intersection");
    }
    cExact_Point point;
    point.X = (line_2.B - line_1.B) / dk;
    // Either line would give the same Y, since nothing is rounded. For y = 2x + 1 and y = x + 3,
    // dk = 1, X = 2 and Y = 5.
    point.Y = line_1.K * point.X + line_1.B;
    return point;
}

template <cRun_Real tReal> cError Error_Of(tReal computed, const mpq_class& exact)
{
    cError error;
    error.Absolute = abs(Exact_Value(computed) - exact);
    // For an exact value of 3 in double, one ulp is 2^-51; an exact 0 leaves this empty while
    // Absolute still holds the error.
    error.Ulps = Ulps(error.Absolute, exact, Significand_Digits<tReal>);
    return error;
}

template <cRun_Real tReal> std::array<tReal, 4> Check_Values(const cLine_Case<tReal>& line)
{
    // One rounded operation per statement, as in the line record's check.
    std::array<tReal, 4> checks;
    tReal t = line.Y1 - line.B;
    // K must not be zero: the quotient would be an infinity or a NaN, which Line_Truth rejects
    // when it converts the check.
    checks[0] = t / line.K;
    t = line.K * line.X1;
    checks[1] = t + line.B;
    t = line.Y2 - line.B;
    checks[2] = t / line.K;
    t = line.K * line.X2;
    checks[3] = t + line.B;
    return checks;
}

template <cRun_Real tReal> cLine_Truth Line_Truth(const cLine_Case<tReal>& line)
{
    return Line_Truth(line, Check_Values(line));
}

template <cRun_Real tReal>
cLine_Truth Line_Truth(const cLine_Case<tReal>& line, const std::array<tReal, 4>& checks)
{
    cExact_Line exact = Exact_Line(line.X1, line.Y1, line.X2, line.Y2);
    cLine_Truth truth;
    truth.K_Error = Error_Of(line.K, exact.K);
    truth.B_Error = Error_Of(line.B, exact.B);
    const std::array<tReal, 4> coordinates{line.X1, line.Y1, line.X2, line.Y2};
    for (size_t i = 0; i < coordinates.size(); ++i) {
        truth.Checks[i] = Error_Of(checks[i], Exact_Value(coordinates[i]));
    }
    // Moved only now, after both errors have been measured against them.
    truth.K = std::move(exact.K);
    truth.B = std::move(exact.B);
    return truth;
}

template <cRun_Real tReal> cPair_Truth Pair_Truth(const cPair_Case<tReal>& pair)
{
    const cExact_Line line_1 =
        Exact_Line(pair.Line_1[0], pair.Line_1[1], pair.Line_1[2], pair.Line_1[3]);
    const cExact_Line line_2 =
        Exact_Line(pair.Line_2[0], pair.Line_2[1], pair.Line_2[2], pair.Line_2[3]);
    cExact_Point point = Exact_Intersection(line_1, line_2);
    cPair_Truth truth;
    truth.Formula_1 = {Error_Of(pair.Xa, point.X), Error_Of(pair.Ya, point.Y)};
    truth.Formula_2 = {Error_Of(pair.Xb, point.X), Error_Of(pair.Yb, point.Y)};
    truth.Nearer_X = Nearer(truth.Formula_1.X_Error, truth.Formula_2.X_Error);
    truth.Nearer_Y = Nearer(truth.Formula_1.Y_Error, truth.Formula_2.Y_Error);
    const cError* larger = &truth.Formula_1.X_Error;
    for (const cError* error :
         {&truth.Formula_1.Y_Error, &truth.Formula_2.X_Error, &truth.Formula_2.Y_Error}) {
        // Compares absolute errors, not ulps, which may be empty and whose unit differs between X
        // and Y.
        if (error->Absolute > larger->Absolute) {
            larger = error;
        }
    }
    // A copy, because the pointer refers to an error that must also stay in its formula's record.
    truth.Larger_Error = *larger;
    truth.X = std::move(point.X);
    truth.Y = std::move(point.Y);
    return truth;
}

// The template bodies are visible only here, so other sources link against these instantiations; a
// new template needs one for each real type.
template cExact_Line Exact_Line(long double, long double, long double, long double);
template cExact_Line Exact_Line(double, double, double, double);
template cError Error_Of(long double, const mpq_class&);
template cError Error_Of(double, const mpq_class&);
template std::array<long double, 4> Check_Values(const cLine_Case<long double>&);
template std::array<double, 4> Check_Values(const cLine_Case<double>&);
template cLine_Truth Line_Truth(const cLine_Case<long double>&);
template cLine_Truth Line_Truth(const cLine_Case<double>&);
template cLine_Truth Line_Truth(const cLine_Case<long double>&, const std::array<long double, 4>&);
template cLine_Truth Line_Truth(const cLine_Case<double>&, const std::array<double, 4>&);
template cPair_Truth Pair_Truth(const cPair_Case<long double>&);
template cPair_Truth Pair_Truth(const cPair_Case<double>&);

} // namespace exact
