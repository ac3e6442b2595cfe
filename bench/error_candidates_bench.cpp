// What pruning an error measure can expect, sampled on the default grid's 14-worker ranges: the
// share of a range's pairs whose bound on one formula's true error reaches the range's worst
// sampled error (the candidates a pruning engine would evaluate against a record that high), the
// bound's median ratio to the true error, and any sampled error above its bound (0, or the bound
// is wrong). The bound is the formula's rounding given the computed K and B (first order, as the
// deviation bound is derived) plus the propagation of each line's own K and B errors, which are
// known per line: |K - K*| <= h(K), |B - B*| <= h(B) + h(K·X1) + h(K)·X1 with h the half-ulp.
// Arguments: the range (1 to 14) and the formula (1 or 2); one set per precision.
#include "core/exact_error.h"
#include "core/line.h"
#include "search/intersection.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

using namespace core;
using namespace search;

namespace {

constexpr uint32_t Values = 60;
constexpr uint32_t Step = 2160000;
constexpr unsigned Workers = 14;
constexpr size_t Samples = 400000;

template <class Real> double Half_Ulp(Real value)
{
    if (value == 0) {
        return 0;
    }
    int exponent = 0;
    std::frexp(value, &exponent);
    return std::ldexp(1.0, exponent - std::numeric_limits<Real>::digits);
}

struct cSampled_Line {
    int64_t X1, Y1, X2, Y2;
};

template <class Real> struct cComputed {
    Real K, B;
    double K_Error, B_Error; // bounds on |K - K*|, |B - B*|
    cLine_Integers Integers;
};

template <class Real> cComputed<Real> Compute(const cSampled_Line& p)
{
    cLine_Of<Real> line(static_cast<Real>(p.X1), static_cast<Real>(p.Y1), static_cast<Real>(p.X2),
                        static_cast<Real>(p.Y2));
    line.Calc_K_B(false);
    const Real product = line.K * line.X1;
    const double k_error = Half_Ulp(line.K);
    const double b_error =
        Half_Ulp(line.B) + Half_Ulp(product) + k_error * static_cast<double>(p.X1);
    return {line.K, line.B, k_error, b_error, Line_Integers(p.X1, p.Y1, p.X2, p.Y2)};
}

// A bound on formula `formula`'s larger true error (X or Y) of one pair.
template <class Real>
double Error_Bound(const cComputed<Real>& l1, const cComputed<Real>& l2, int formula)
{
    const double u = std::ldexp(1.0, -std::numeric_limits<Real>::digits);
    const double k1 = static_cast<double>(l1.K), b1 = static_cast<double>(l1.B);
    const double k2 = static_cast<double>(l2.K), b2 = static_cast<double>(l2.B);
    const double d = std::fabs(k1 - k2);
    const double x = std::fabs((b2 - b1) / (k1 - k2));
    const double y = std::fabs((k1 * b2 - k2 * b1) / (k1 - k2));
    const double ep = (std::fabs(k1 * b2) + std::fabs(k2 * b1)) / d;
    const double room = 1.0 + 0x1p-20;
    // Roundings of the formula given the computed lines.
    const double xa = 3 * u * x;
    const double ya = 4 * u * std::fabs(k1) * x + u * y + std::fabs(k1) * xa;
    const double yb = 3 * u * y + u * ep;
    const double xb = (yb + u * std::fabs(y - b2)) / std::fabs(k2) + 2 * u * x;
    // The lines' own errors, carried to the intersection.
    const double kappa = l1.K_Error + l2.K_Error;
    const double ex = (l1.B_Error + l2.B_Error + x * kappa) / (d - kappa);
    const double ey = std::fabs(k1) * ex + l1.K_Error * (x + ex) + l1.B_Error;
    const double bx = (formula == 1 ? xa : xb) + ex;
    const double by = (formula == 1 ? ya : yb) + ey;
    return std::max(bx, by) * room * 1.01;
}

template <class Real> void Candidates(benchmark::State& state)
{
    const unsigned range = static_cast<unsigned>(state.range(0));
    const int formula = static_cast<int>(state.range(1));
    // The partition's ranges: 60 values over 14 workers, the first ones one value longer.
    const unsigned base = Values / Workers, extra = Values % Workers;
    const unsigned first = (range - 1) * base + std::min(range - 1, extra);
    const unsigned count = base + (range <= extra ? 1 : 0);
    std::mt19937_64 random(range * 7 + static_cast<unsigned>(formula));
    std::uniform_int_distribution<int64_t> in_range(first, first + count - 1);
    std::uniform_int_distribution<int64_t> any(0, Values - 1);
    auto line = [&] {
        cSampled_Line p{in_range(random) * Step, any(random) * Step, any(random) * Step,
                        any(random) * Step};
        if (p.X2 >= p.X1) {
            p.X2 += 1;
        }
        return p;
    };
    for (auto _ : state) {
        std::vector<double> bounds, ratios;
        bounds.reserve(Samples);
        double worst = 0;
        uint64_t above = 0;
        size_t evaluated = 0;
        while (evaluated < Samples) {
            const cComputed<Real> l1 = Compute<Real>(line());
            const cComputed<Real> l2 = Compute<Real>(line());
            if (!(Abs_Of(static_cast<Real>(l1.K - l2.K)) > 0.5 && Abs_Of(l2.K) > 0.5)) {
                continue;
            }
            ++evaluated;
            const cIntersection_Of<Real> at = Intersect(l1.K, l1.B, l2.K, l2.B);
            cExact_Point_Integers exact;
            if (!Intersection_Integers(l1.Integers, l2.Integers, exact)) {
                continue;
            }
            const cExact_Error ex = Error_Of(formula == 1 ? at.Xa : at.Xb, exact.P_X, exact.Q);
            const cExact_Error ey = Error_Of(formula == 1 ? at.Ya : at.Yb, exact.P_Y, exact.Q);
            const double error =
                static_cast<double>(Nearest_Of<long double>(Compare(ey, ex) > 0 ? ey : ex));
            const double bound = Error_Bound(l1, l2, formula);
            bounds.push_back(bound);
            worst = std::max(worst, error);
            above += error > bound;
            if (error > 0) {
                ratios.push_back(bound / error);
            }
        }
        const auto candidates =
            std::count_if(bounds.begin(), bounds.end(), [&](double b) { return b >= worst; });
        std::nth_element(ratios.begin(),
                         ratios.begin() + static_cast<std::ptrdiff_t>(ratios.size() / 2),
                         ratios.end());
        state.counters["candidate_share_pct"] =
            100.0 * static_cast<double>(candidates) / static_cast<double>(bounds.size());
        state.counters["worst_sampled"] = worst;
        state.counters["median_bound_ratio"] = ratios.empty() ? 0 : ratios[ratios.size() / 2];
        state.counters["errors_above_bound"] = static_cast<double>(above);
    }
}

void Ranges(benchmark::internal::Benchmark* b)
{
    for (int formula : {1, 2}) {
        for (int range : {1, 7, 11, 14}) {
            b->Args({range, formula});
        }
    }
    b->Iterations(1)->Unit(benchmark::kMillisecond);
}

BENCHMARK(Candidates<long double>)->Apply(Ranges);
BENCHMARK(Candidates<double>)->Apply(Ranges);

} // namespace

BENCHMARK_MAIN();
