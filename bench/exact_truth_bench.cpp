// The truths of 1,000 cases, as a run computes them for its worst cases after its timing ends:
// lines and pairs of the default grid in both precisions, and the texts of every value.
#include "exact/truth.h"
#include "support/computed_case.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <random>
#include <vector>

using namespace core;
using namespace search;
using namespace exact;

namespace {

// Sizes each case list and also scales the item count, so the two can't drift apart. With 1,000
// cases an iteration, a time in milliseconds reads directly as microseconds per case.
constexpr size_t Case_Count = 1000;

template <cRun_Real tReal> std::vector<cLine_Case<tReal>> Lines()
{
    std::mt19937_64 random(1);
    std::vector<cLine_Case<tReal>> lines;
    while (lines.size() < Case_Count) {
        lines.push_back(Random_Grid_Line<tReal>(random));
    }
    return lines;
}

// Pairs that the sweep would intersect: |K1 - K2| > 0.5 and |K2| > 0.5.
template <cRun_Real tReal> std::vector<cPair_Case<tReal>> Pairs()
{
    std::mt19937_64 random(2);
    std::vector<cPair_Case<tReal>> pairs;
    while (pairs.size() < Case_Count) {
        const cLine_Case<tReal> line_1 = Random_Grid_Line<tReal>(random);
        const cLine_Case<tReal> line_2 = Random_Grid_Line<tReal>(random);
        if (std::fabs(line_1.K - line_2.K) > 0.5 && std::fabs(line_2.K) > 0.5) {
            pairs.push_back(Computed_Pair(line_1, line_2));
        }
    }
    return pairs;
}

// Call after the timing loop, when the iteration count is final: 5 iterations give 5,000 items.
void Count_Cases(benchmark::State& state)
{
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * Case_Count));
}

template <cRun_Real tReal> void BM_Line_Truths(benchmark::State& state)
{
    const std::vector<cLine_Case<tReal>> lines = Lines<tReal>();
    for (auto _ : state) {
        for (const cLine_Case<tReal>& line : lines) {
            benchmark::DoNotOptimize(Line_Truth(line));
        }
    }
    Count_Cases(state);
}

template <cRun_Real tReal> void BM_Pair_Truths(benchmark::State& state)
{
    const std::vector<cPair_Case<tReal>> pairs = Pairs<tReal>();
    for (auto _ : state) {
        for (const cPair_Case<tReal>& pair : pairs) {
            benchmark::DoNotOptimize(Pair_Truth(pair));
        }
    }
    Count_Cases(state);
}

// Only appends; the caller clears the string between pairs.
void Add_Texts(const cError& error, std::string& texts)
{
    texts += Decimal_Text(error.Absolute);
    texts += Rational_Text(error.Absolute);
}

// A pair's truth with the texts its JSON shows: each value as a decimal and as a rational.
void BM_Pair_Truths_With_Texts(benchmark::State& state)
{
    // The same seed and type as the long double pair benchmark, so the difference between the two
    // times is the cost of the texts.
    const std::vector<cPair_Case<long double>> pairs = Pairs<long double>();
    std::string texts;
    for (auto _ : state) {
        for (const cPair_Case<long double>& pair : pairs) {
            const cPair_Truth truth = Pair_Truth(pair);
            texts.clear();
            // Pointers, because a braced list of the values would copy each rational inside the
            // timed loop.
            for (const mpq_class* value : {&truth.X, &truth.Y}) {
                texts += Decimal_Text(*value);
                texts += Rational_Text(*value);
            }
            for (const cFormula_Truth* formula : {&truth.Formula_1, &truth.Formula_2}) {
                Add_Texts(formula->X_Error, texts);
                Add_Texts(formula->Y_Error, texts);
            }
            benchmark::DoNotOptimize(texts.data());
        }
    }
    Count_Cases(state);
}

BENCHMARK(BM_Line_Truths<long double>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Line_Truths<double>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pair_Truths<long double>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pair_Truths<double>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pair_Truths_With_Texts)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
