// A second evaluation of truths with GMP integers alone: every value is a numerator and a
// denominator that are never reduced, exact values come from other formulas than the truth's
// (B = (X1·Y2 - X2·Y1)/(X1 - X2), the intersection by Cramer's rule), and every comparison
// cross-multiplies.
#include "exact/truth.h"
#include "support/computed_case.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <vector>

using namespace core;
using namespace search;
using namespace exact;

namespace {

struct cFraction {
    mpz_class N;
    mpz_class D; // > 0
};

cFraction Fraction(const mpz_class& n, const mpz_class& d)
{
    return d < 0 ? cFraction{-n, -d} : cFraction{n, d};
}

// A finite computed value: its significand as a whole number times a power of two.
template <cRun_Real tReal> cFraction Fraction_Of(tReal value)
{
    int exponent = 0;
    const tReal m = std::frexp(value, &exponent);
    const int digits = Significand_Digits<tReal>;
    const auto whole = static_cast<long>(std::ldexp(m, digits > 63 ? 63 : digits));
    // For 64 bits the lowest bit of the significand is kept apart: a long holds 63 bits.
    mpz_class n(whole);
    if (digits > 63) {
        const tReal rest = std::ldexp(m, 64) - static_cast<tReal>(whole) * 2;
        n = n * 2 + static_cast<long>(rest);
    }
    const int shift = exponent - digits;
    mpz_class power;
    mpz_ui_pow_ui(power.get_mpz_t(), 2, static_cast<unsigned long>(std::abs(shift)));
    return shift >= 0 ? cFraction{n * power, 1} : cFraction{n, power};
}

cFraction Difference(const cFraction& a, const cFraction& b)
{
    return {a.N * b.D - b.N * a.D, a.D * b.D};
}

cFraction Magnitude(const cFraction& a)
{
    return {abs(a.N), a.D};
}

int Compare(const cFraction& a, const cFraction& b)
{
    return cmp(a.N * b.D, b.N * a.D);
}

bool Equals(const mpq_class& value, const cFraction& fraction)
{
    return value.get_num() * fraction.D == fraction.N * value.get_den();
}

cFraction Power_Of_Two(long exponent)
{
    mpz_class power;
    mpz_ui_pow_ui(power.get_mpz_t(), 2, static_cast<unsigned long>(std::labs(exponent)));
    return exponent >= 0 ? cFraction{power, 1} : cFraction{1, power};
}

// The size in ulps that the truth states is the double nearest to error / ulp(exact): neither
// neighbouring double lies strictly nearer.
template <cRun_Real tReal>
void Expect_Ulps(const std::optional<double>& ulps, const cFraction& error, const cFraction& exact)
{
    if (exact.N == 0) {
        EXPECT_FALSE(ulps.has_value());
        return;
    }
    ASSERT_TRUE(ulps.has_value());
    const cFraction magnitude = Magnitude(exact);
    long e = 0;
    while (Compare(magnitude, Power_Of_Two(e)) < 0) {
        --e;
    }
    while (Compare(magnitude, Power_Of_Two(e + 1)) >= 0) {
        ++e;
    }
    const cFraction ulp = Power_Of_Two(e - Significand_Digits<tReal> + 1);
    const cFraction in_ulps = Fraction(error.N * ulp.D, error.D * ulp.N);
    const cFraction distance = Magnitude(Difference(Fraction_Of(*ulps), in_ulps));
    for (double neighbour : {std::nextafter(*ulps, 0.0), std::nextafter(*ulps, 1e300)}) {
        EXPECT_LE(Compare(distance, Magnitude(Difference(Fraction_Of(neighbour), in_ulps))), 0);
    }
}

template <cRun_Real tReal>
void Expect_Error(const cError& error, tReal computed, const cFraction& exact)
{
    const cFraction expected = Magnitude(Difference(Fraction_Of(computed), exact));
    EXPECT_TRUE(Equals(error.Absolute, expected));
    Expect_Ulps<tReal>(error.Ulps, expected, exact);
}

// K = a/d, B = c/d with d = X1 - X2.
struct cInteger_Line {
    mpz_class A;
    mpz_class C;
    mpz_class D;
};

template <cRun_Real tReal> cInteger_Line Integer_Line(tReal x1, tReal y1, tReal x2, tReal y2)
{
    const mpz_class ix1(static_cast<long>(x1));
    const mpz_class iy1(static_cast<long>(y1));
    const mpz_class ix2(static_cast<long>(x2));
    const mpz_class iy2(static_cast<long>(y2));
    return {iy1 - iy2, ix1 * iy2 - ix2 * iy1, ix1 - ix2};
}

template <cRun_Real tReal> void Expect_Line_Truth(const cLine_Case<tReal>& line)
{
    const cLine_Truth truth = Line_Truth(line);
    const cInteger_Line exact = Integer_Line(line.X1, line.Y1, line.X2, line.Y2);
    EXPECT_TRUE(Equals(truth.K, Fraction(exact.A, exact.D)));
    EXPECT_TRUE(Equals(truth.B, Fraction(exact.C, exact.D)));
    Expect_Error(truth.K_Error, line.K, Fraction(exact.A, exact.D));
    Expect_Error(truth.B_Error, line.B, Fraction(exact.C, exact.D));
    const std::array<tReal, 4> checks = Check_Values(line);
    const tReal coordinates[] = {line.X1, line.Y1, line.X2, line.Y2};
    for (size_t i = 0; i < 4; ++i) {
        Expect_Error(truth.Checks[i], checks[i], Fraction_Of(coordinates[i]));
    }
}

int Nearer(const cFraction& a, const cFraction& b)
{
    const int order = Compare(a, b);
    return order < 0 ? 1 : order > 0 ? 2 : 0;
}

template <cRun_Real tReal> void Expect_Pair_Truth(const cPair_Case<tReal>& pair)
{
    const cPair_Truth truth = Pair_Truth(pair);
    const cInteger_Line l1 =
        Integer_Line(pair.Line_1[0], pair.Line_1[1], pair.Line_1[2], pair.Line_1[3]);
    const cInteger_Line l2 =
        Integer_Line(pair.Line_2[0], pair.Line_2[1], pair.Line_2[2], pair.Line_2[3]);
    // The lines a·x - d·y = -c, by Cramer's rule.
    const mpz_class determinant = l1.A * l2.D - l2.A * l1.D;
    const cFraction x = Fraction(l2.C * l1.D - l1.C * l2.D, determinant);
    const cFraction y = Fraction(l1.A * l2.C - l2.A * l1.C, determinant);
    EXPECT_TRUE(Equals(truth.X, x));
    EXPECT_TRUE(Equals(truth.Y, y));
    Expect_Error(truth.Formula_1.X_Error, pair.Xa, x);
    Expect_Error(truth.Formula_1.Y_Error, pair.Ya, y);
    Expect_Error(truth.Formula_2.X_Error, pair.Xb, x);
    Expect_Error(truth.Formula_2.Y_Error, pair.Yb, y);
    const cFraction errors[] = {Magnitude(Difference(Fraction_Of(pair.Xa), x)),
                                Magnitude(Difference(Fraction_Of(pair.Ya), y)),
                                Magnitude(Difference(Fraction_Of(pair.Xb), x)),
                                Magnitude(Difference(Fraction_Of(pair.Yb), y))};
    EXPECT_EQ(truth.Nearer_X, Nearer(errors[0], errors[2]));
    EXPECT_EQ(truth.Nearer_Y, Nearer(errors[1], errors[3]));
    cFraction larger = errors[0];
    for (const cFraction& error : errors) {
        if (Compare(error, larger) > 0) {
            larger = error;
        }
    }
    EXPECT_TRUE(Equals(truth.Larger_Error.Absolute, larger));
}

// Lines of the default grid, nudged as the lines sweep does where the second point would share
// the first one's X or Y, with the hand-checked lines first.
template <cRun_Real tReal> std::vector<cLine_Case<tReal>> Grid_Lines()
{
    std::vector<cLine_Case<tReal>> lines{
        Computed_Line<tReal>(0, 0, 1, 2160000),
        Computed_Line<tReal>(127440000, 127440000, 8640000, 127440001),
        Computed_Line<tReal>(127440000, 69120000, 8640000, 69120001),
        Computed_Line<tReal>(0, 0, 1, 1),
        Computed_Line<tReal>(0, 7, 3, 3),
    };
    std::mt19937_64 random(7);
    while (lines.size() < 400) {
        lines.push_back(Random_Grid_Line<tReal>(random));
    }
    return lines;
}

template <typename tReal> class IntegerCheck : public testing::Test {
};
using cPrecisions = testing::Types<long double, double>;
TYPED_TEST_SUITE(IntegerCheck, cPrecisions);

TYPED_TEST(IntegerCheck, LineTruthsAgree)
{
    for (const cLine_Case<TypeParam>& line : Grid_Lines<TypeParam>()) {
        Expect_Line_Truth(line);
    }
}

TYPED_TEST(IntegerCheck, PairTruthsAgree)
{
    const std::vector<cLine_Case<TypeParam>> lines = Grid_Lines<TypeParam>();
    // The hand-checked pairs, then neighbours in the sample, kept to the sweep's divisors.
    std::vector<cPair_Case<TypeParam>> pairs{
        Computed_Pair(lines[3], lines[4]),
        Computed_Pair(Computed_Line<TypeParam>(0, 0, 1, 1), Computed_Line<TypeParam>(0, 1, 1, 5)),
    };
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        const TypeParam dk = lines[i].K - lines[i + 1].K;
        if (std::fabs(dk) > 0.5 && std::fabs(lines[i + 1].K) > 0.5) {
            pairs.push_back(Computed_Pair(lines[i], lines[i + 1]));
        }
    }
    ASSERT_GT(pairs.size(), 50u);
    for (const cPair_Case<TypeParam>& pair : pairs) {
        Expect_Pair_Truth(pair);
    }
}

} // namespace
