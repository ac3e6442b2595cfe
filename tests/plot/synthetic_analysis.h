#pragma once

#include "plot/plot_data.h"

#include <cmath>
#include <cstdint>

// Analyses with the shapes of real runs, for the picture tests and the example pictures.

namespace plot_fixture {

// A heat map over an n x n grid of step `step`: the worst deviation grows towards the far corner,
// with a ripple; the cells listed by `is_empty` have no pairs.
template <class cIs_Empty>
plot::cHeat_Map Heat_Map(uint32_t n, uint32_t step, long double scale, cIs_Empty is_empty)
{
    plot::cHeat_Map map;
    for (uint32_t i = 0; i < n; ++i) {
        map.X1.push_back(i * step);
        map.Y1.push_back(i * step);
    }
    for (uint32_t j = 0; j < n; ++j) {
        std::vector<std::optional<long double>>& row = map.Worst.emplace_back();
        for (uint32_t i = 0; i < n; ++i) {
            if (is_empty(i, j)) {
                row.emplace_back();
                continue;
            }
            const double r = std::sqrt(double(i) * i + double(j) * j) / n;
            row.emplace_back(scale * std::exp2(8 * r + std::sin(i * 0.7) * std::cos(j * 0.5)));
        }
    }
    return map;
}

inline plot::cAnalysis Lines()
{
    plot::cAnalysis analysis;
    analysis.Mode = plot::cMode::Lines;
    analysis.Histogram.emplace();
    analysis.Histogram->Zero = 1'234'567;
    for (int k = -64; k <= -20; ++k) {
        const double x = (k + 40) / 7.0;
        analysis.Histogram->Binades[k] = static_cast<uint64_t>(std::exp(23 - x * x * 0.9)) + 1;
    }
    analysis.Heat_Map = Heat_Map(60, 2160000, 0x1p-30L, [](uint32_t, uint32_t) { return false; });
    return analysis;
}

inline plot::cAnalysis Intersections()
{
    plot::cAnalysis analysis;
    analysis.Mode = plot::cMode::Intersections;
    analysis.Tail = plot::cTail{-4, -7, {{-4, 3}, {-5, 0}, {-6, 1'520}, {-7, 2'300'441}}};
    // Line 1 needs a second point, so the last column and row hold no pair.
    analysis.Heat_Map =
        Heat_Map(60, 2160000, 0x1p-14L, [](uint32_t i, uint32_t j) { return i == 59 || j == 59; });
    plot::cSample& sample = analysis.Sample.emplace();
    sample.Size = 1'000'000;
    sample.Seed = 1;
    sample.Formula_1 = {210'000,
                        {{-6, 40'000},
                         {-5, 90'000},
                         {-4, 160'000},
                         {-3, 230'000},
                         {-2, 170'000},
                         {-1, 80'000},
                         {0, 18'000},
                         {1, 2'000}},
                        0.171875L,
                        2.75L};
    sample.Formula_2 = {190'000,
                        {{-6, 30'000},
                         {-5, 80'000},
                         {-4, 150'000},
                         {-3, 240'000},
                         {-2, 190'000},
                         {-1, 90'000},
                         {0, 26'000},
                         {1, 3'500},
                         {2, 500}},
                        0.1953125L,
                        5.5L};
    sample.Nearer_X = {412'345, 387'655, 200'000};
    sample.Nearer_Y = {398'000, 401'000, 201'000};
    return analysis;
}

} // namespace plot_fixture
