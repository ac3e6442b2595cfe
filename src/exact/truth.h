#pragma once

#include "exact/rational.h"

#include <array>
#include <limits>
#include <optional>
#include <type_traits>

namespace exact {

// The truth of a case: every line of a sweep passes through two points with whole coordinates,
// so its K and B, and the intersection of two such lines, are exact rationals. A truth sets the
// values a run computed against them. tReal is the run's arithmetic: long double for precision
// 64, double for precision 53; every computed value is given in it.

template <typename tReal>
concept cRun_Real = std::is_same_v<tReal, long double> || std::is_same_v<tReal, double>;

// The significand bits of a run's arithmetic: 64 or 53.
template <cRun_Real tReal>
inline constexpr int Significand_Digits = std::numeric_limits<tReal>::digits;

// The exact line y = K·x + B through (X1, Y1) and (X2, Y2).
struct cExact_Line {
    mpq_class K;
    mpq_class B;
};

// The exact intersection of two lines.
struct cExact_Point {
    mpq_class X;
    mpq_class Y;
};

// K = (Y1 - Y2)/(X1 - X2), B = Y1 - K·X1, exactly, for the coordinates as the sweep used them
// (nudges included). Throws std::domain_error when X1 = X2 or a coordinate is not finite.
template <cRun_Real tReal> cExact_Line Exact_Line(tReal x1, tReal y1, tReal x2, tReal y2);

// x* = (B2 - B1)/(K1 - K2), y* = K1·x* + B1. Throws std::domain_error for parallel lines.
cExact_Point Exact_Intersection(const cExact_Line& line_1, const cExact_Line& line_2);

// A computed value against its exact value: |computed - exact|, exactly, and that in ulps of
// the exact value in the run's precision (empty when the exact value is 0).
struct cError {
    mpq_class Absolute;
    std::optional<double> Ulps;
};

template <cRun_Real tReal> cError Error_Of(tReal computed, const mpq_class& exact);

// A lines case: the line's coordinates as swept and its K and B as the run computed them.
template <cRun_Real tReal> struct cLine_Case {
    tReal X1;
    tReal Y1;
    tReal X2;
    tReal Y2;
    tReal K;
    tReal B;
};

// The four coordinates computed back from K and B in the run's precision: X1, Y1, X2, Y2, with
// the operations and their order of the line record's self-check.
template <cRun_Real tReal> std::array<tReal, 4> Check_Values(const cLine_Case<tReal>& line);

struct cLine_Truth {
    mpq_class K;
    mpq_class B;
    cError K_Error;
    cError B_Error;
    // Each check value against its coordinate: X1, Y1, X2, Y2.
    std::array<cError, 4> Checks;
};

// The truth of a lines case; the check values are recomputed, or given as `checks`.
template <cRun_Real tReal> cLine_Truth Line_Truth(const cLine_Case<tReal>& line);
template <cRun_Real tReal>
cLine_Truth Line_Truth(const cLine_Case<tReal>& line, const std::array<tReal, 4>& checks);

// An intersections case: the two lines' coordinates as swept and the intersection by each
// formula as the run computed it. Formula 1: Xa = (B2 - B1)/(K1 - K2), then Ya = K1·Xa + B1.
// Formula 2: Yb = (K1·B2 - K2·B1)/(K1 - K2), then Xb = (Yb - B2)/K2.
template <cRun_Real tReal> struct cPair_Case {
    std::array<tReal, 4> Line_1; // X1, Y1, X2, Y2
    std::array<tReal, 4> Line_2;
    tReal Xa;
    tReal Ya;
    tReal Xb;
    tReal Yb;
};

struct cFormula_Truth {
    cError X_Error;
    cError Y_Error;
};

struct cPair_Truth {
    mpq_class X;
    mpq_class Y;
    cFormula_Truth Formula_1;
    cFormula_Truth Formula_2;
    // The formula nearer the truth in X and in Y: 1 or 2, 0 for a tie.
    int Nearer_X;
    int Nearer_Y;
    // The largest of the four true errors (formula 1's X, Y, then formula 2's, the first on a
    // tie): what the deviation between the formulas hides when both share an error.
    cError Larger_Error;
};

template <cRun_Real tReal> cPair_Truth Pair_Truth(const cPair_Case<tReal>& pair);

} // namespace exact
