// The cost of one candidate pair of an error measure: the formulas in the run's precision, the
// exact intersection in whole numbers, each coordinate's exact error and its comparison with the
// record, against the formulas alone. Pairs of the default grid, as the sweep makes them.
#include "core/exact_error.h"
#include "core/line.h"
#include "search/intersection.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <random>
#include <vector>

using namespace core;
using namespace search;

namespace {

// Builds 4096 random line pairs before timing starts, then times one pair per iteration, so items
// per second are pairs per second. A pair carries K and B rounded to Real next to whole numbers
// made from the same points, so the exact intersection is that of the true lines and not of the
// rounded ones. Subtracting the formulas' time from a candidate's leaves the cost of the exact
// part.
template <class Real> struct cCandidate {
    Real K1, B1, K2, B2;
    cLine_Integers Line_1;
    cLine_Integers Line_2;
};

template <class Real> std::vector<cCandidate<Real>> Candidates()
{
    // The fixed seed repeats the same points on every run, so timings stay comparable.
    std::mt19937_64 random(3);
    std::uniform_int_distribution<int64_t> index(0, 59);
    std::vector<cCandidate<Real>> candidates;
    while (candidates.size() < 4096) {
        int64_t points[2][4];
        cLine_Of<Real> lines[2] = {{0, 0, 0, 0}, {0, 0, 0, 0}};
        for (int i = 0; i < 2; ++i) {
            for (int64_t& value : points[i]) {
                value = index(random) * 2160000;
            }
            // Keeps X2 different from X1, as a vertical line has no finite K: with index 5 drawn
            // for both, X1 is 10800000 and X2 becomes 10800001.
            if (points[i][2] >= points[i][0]) {
                points[i][2] += 1;
            }
            lines[i] =
                cLine_Of<Real>(static_cast<Real>(points[i][0]), static_cast<Real>(points[i][1]),
                               static_cast<Real>(points[i][2]), static_cast<Real>(points[i][3]));
            lines[i].Calc_K_B(false);
        }
        // Written as a negation so that a NaN slope is rejected too; a difference of exactly 0.5
        // is also dropped.
        if (!(std::fabs(lines[0].K - lines[1].K) > 0.5 && std::fabs(lines[1].K) > 0.5)) {
            continue;
        }
        candidates.push_back(
            {lines[0].K, lines[0].B, lines[1].K, lines[1].B,
             Line_Integers(points[0][0], points[0][1], points[0][2], points[0][3]),
             Line_Integers(points[1][0], points[1][1], points[1][2], points[1][3])});
    }
    return candidates;
}

template <class Real> void Formulas_Alone(benchmark::State& state)
{
    const auto candidates = Candidates<Real>();
    size_t i = 0;
    for (auto _ : state) {
        // The mask wraps the index without a division and relies on the 4096 entries being a power
        // of two: 4096 & 4095 is 0.
        const cCandidate<Real>& c = candidates[i++ & 4095];
        benchmark::DoNotOptimize(Intersect(c.K1, c.B1, c.K2, c.B2));
    }
    state.SetItemsProcessed(state.iterations());
}

// formula 1 or 2: both coordinates' exact errors, each compared with a record.
template <class Real, int formula> void Exact_Candidate(benchmark::State& state)
{
    const auto candidates = Candidates<Real>();
    // The error of 0 against 1/2^20, about 9.5e-7; it stays fixed, so the loop never pays for
    // replacing a record.
    cExact_Error record = Error_Of(static_cast<Real>(0), 1, 1u << 20);
    size_t i = 0;
    int raised = 0;
    for (auto _ : state) {
        const cCandidate<Real>& c = candidates[i++ & 4095];
        const cIntersection_Of<Real> at = Intersect(c.K1, c.B1, c.K2, c.B2);
        cExact_Point_Integers point;
        Intersection_Integers(c.Line_1, c.Line_2, point);
        const cExact_Error x = Error_Of(formula == 1 ? at.Xa : at.Xb, point.P_X, point.Q);
        const cExact_Error y = Error_Of(formula == 1 ? at.Ya : at.Yb, point.P_Y, point.Q);
        raised += Compare(x, record) > 0;
        raised += Compare(y, record) > 0;
    }
    // Using the count keeps the comparisons from being optimized away.
    benchmark::DoNotOptimize(raised);
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(Formulas_Alone<long double>);
BENCHMARK(Exact_Candidate<long double, 1>);
BENCHMARK(Exact_Candidate<long double, 2>);
BENCHMARK(Formulas_Alone<double>);
BENCHMARK(Exact_Candidate<double, 1>);
BENCHMARK(Exact_Candidate<double, 2>);

} // namespace

BENCHMARK_MAIN();
