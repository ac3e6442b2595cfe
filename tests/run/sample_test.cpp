// The sampled body: drawn from the pairs the reference sweep evaluates, in proportion per range,
// reproducible under a seed.

#include "core/compare_long_double.h"
#include "core/line.h"
#include "run/run_sample.h"

#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace {

using cPair_Key = std::array<long double, 8>;

cPair_Key Key_Of(const cSampled_Pair& pair)
{
    return {pair.Line_1.X1, pair.Line_1.Y1, pair.Line_1.X2, pair.Line_1.Y2,
            pair.Line_2.X1, pair.Line_2.Y1, pair.Line_2.X2, pair.Line_2.Y2};
}

// Every pair the reference pair step evaluates over the range, written out: how often each.
template <class Real>
std::map<cPair_Key, uint64_t> Evaluated_Pairs(const cQuestion& question, cSample_Range range)
{
    std::vector<cLine_Point> lines;
    std::vector<cLine_Point> pass;
    for (uint64_t x1 = range.Begin; x1 < range.End; x1 += question.Grid.Step) {
        Line1_Points_Of_Pass(question.Grid, static_cast<long double>(x1), pass);
        lines.insert(lines.end(), pass.begin(), pass.end());
    }
    // The coordinates are rounded to Real before K is computed, so the filter below decides in the
    // precision under test and not in long double.
    const auto k_of = [](const cLine_Point& p) {
        cLine_Of<Real> line(static_cast<Real>(p.X1), static_cast<Real>(p.Y1),
                            static_cast<Real>(p.X2), static_cast<Real>(p.Y2));
        line.Calc_K_B(false);
        return line.K;
    };
    std::map<cPair_Key, uint64_t> pairs;
    for (const cLine_Point& line1 : lines)
        for (const cLine_Point& line2 : lines) {
            const Real k1 = k_of(line1);
            const Real k2 = k_of(line2);
            // Only pairs with k1 >= k2 >= 0 are kept; equal K and a K of zero both pass.
            if (Compare_Real<Real>(k1, k2, false) < 0 ||
                Compare_Real<Real>(k2, static_cast<Real>(0), false) < 0)
                continue;
            // A pair met more than once counts each time. The sum of the counts is therefore the
            // weight of a range, while the size of the map is its number of distinct pairs.
            ++pairs[Key_Of({line1, line2})];
        }
    return pairs;
}

struct cSample_Case {
    cPrecision Precision;
    cGrid Grid;
};

class SampleDraw : public ::testing::TestWithParam<cSample_Case> {};

// Drawn pairs are evaluated pairs, and each range's share follows its count of them.
TEST_P(SampleDraw, DrawsEvaluatedPairsInProportion)
{
    cQuestion question;
    question.Precision = GetParam().Precision;
    question.Grid = GetParam().Grid;
    const uint32_t step = question.Grid.Step;
    // The ranges are half-open and unequal: one X1 value against two. With a step of 2 they are
    // {0, 2} and {2, 6}, so X1 is 0 in the first and 2 or 4 in the second.
    const std::vector<cSample_Range> ranges = {{0, step}, {step, 3 * step}};
    std::vector<std::map<cPair_Key, uint64_t>> evaluated;
    uint64_t all = 0;
    for (const cSample_Range& range : ranges) {
        evaluated.push_back(question.Precision == cPrecision::Double_53
                                ? Evaluated_Pairs<double>(question, range)
                                : Evaluated_Pairs<long double>(question, range));
        for (const auto& [key, count] : evaluated.back())
            all += count;
    }
    // The expected shares below divide by this total.
    ASSERT_GT(all, 0u);

    const uint64_t size = 20'000;
    const auto drawn = Draw_Pairs(question, ranges, size, 7);
    ASSERT_EQ(drawn.size(), ranges.size());
    uint64_t total_drawn = 0;
    for (size_t r = 0; r < ranges.size(); ++r) {
        uint64_t range_count = 0;
        for (const auto& [key, count] : evaluated[r])
            range_count += count;
        // A range holding a fifth of all evaluated pairs should get 4,000 of the 20,000 draws. The
        // tolerance of 1 leaves room for rounding a share to whole pairs.
        const double expected =
            static_cast<double>(size) * static_cast<double>(range_count) / static_cast<double>(all);
        EXPECT_NEAR(static_cast<double>(drawn[r].size()), expected, 1.0) << "range " << r;
        total_drawn += drawn[r].size();
        std::map<cPair_Key, uint64_t> seen;
        for (const cSampled_Pair& pair : drawn[r]) {
            EXPECT_TRUE(evaluated[r].contains(Key_Of(pair))) << "range " << r;
            ++seen[Key_Of(pair)];
        }
        // Uniform draws reach about 1 - e^-(draws per pair) of the pairs; a draw that favours a
        // few lines 1 or lines 2 reaches far fewer.
        const double per_pair =
            static_cast<double>(drawn[r].size()) / static_cast<double>(range_count);
        // With 1,000 equally likely pairs and 1,000 draws, per_pair is 1 and about 632 distinct
        // pairs are expected; the check then needs at least 569. The factor 0.9 absorbs the chance
        // variation of one seed.
        const double reach = (1.0 - std::exp(-per_pair)) * static_cast<double>(evaluated[r].size());
        EXPECT_GT(static_cast<double>(seen.size()), 0.9 * reach) << "range " << r;
    }
    // Each share may be rounded, but the rounding must neither lose nor add a pair overall.
    EXPECT_EQ(total_drawn, size);
}

// The first two cases differ only in precision, so both branches of the enumeration run on the
// same grid.
INSTANTIATE_TEST_SUITE_P(Grids, SampleDraw,
                         ::testing::Values(cSample_Case{cPrecision::Extended_64, {3, 2}},
                                           cSample_Case{cPrecision::Double_53, {3, 2}},
                                           cSample_Case{cPrecision::Extended_64, {4, 1000}}));

TEST(Sample, SameSeedSameSampleAnotherSeedAnother)
{
    cQuestion question;
    question.Grid = {4, 1000};
    const std::vector<cSample_Range> ranges = {{0, 2000}, {2000, 4000}};
    // Joins the ranges in order, so equal results mean the same pairs in the same sequence, not
    // merely the same set.
    const auto keys = [&](uint64_t seed) {
        std::vector<cPair_Key> all;
        for (const auto& range : Draw_Pairs(question, ranges, 500, seed))
            for (const cSampled_Pair& pair : range)
                all.push_back(Key_Of(pair));
        return all;
    };
    EXPECT_EQ(keys(1), keys(1));
    EXPECT_NE(keys(1), keys(2));

    const cSample first = Sample_Pairs(question, ranges, 500, 3);
    const cSample again = Sample_Pairs(question, ranges, 500, 3);
    EXPECT_EQ(first.Size, 500u);
    EXPECT_EQ(first.Seed, 3u);
    EXPECT_EQ(first.Formula_1.Ulps, again.Formula_1.Ulps);
    EXPECT_EQ(first.Formula_2.Median, again.Formula_2.Median);
    EXPECT_EQ(first.Nearer_X.Formula_1, again.Nearer_X.Formula_1);
    // Every pair lands in one histogram slot per formula and one nearer count per axis.
    for (const cFormula_Errors* errors : {&first.Formula_1, &first.Formula_2}) {
        // Errors of zero are counted apart from the Ulps slots, so both are needed to reach the
        // sample size.
        uint64_t count = errors->Zero;
        for (const auto& [binade, n] : errors->Ulps)
            count += n;
        EXPECT_EQ(count, 500u);
        // Both optionals must hold a value before they are dereferenced below; ASSERT ends the
        // test otherwise.
        ASSERT_TRUE(errors->Median && errors->Max);
        EXPECT_LE(*errors->Median, *errors->Max);
    }
    // A tie is an outcome of its own, so the three counts add up to the size on each axis.
    EXPECT_EQ(first.Nearer_X.Formula_1 + first.Nearer_X.Formula_2 + first.Nearer_X.Tie, 500u);
    EXPECT_EQ(first.Nearer_Y.Formula_1 + first.Nearer_Y.Formula_2 + first.Nearer_Y.Tie, 500u);
}

// An empty sample leaves Median and Max without a value instead of reporting zero, which would
// look like a measured error.
TEST(Sample, SizeZeroIsEmpty)
{
    cQuestion question;
    question.Grid = {3, 2};
    const std::vector<cSample_Range> ranges = {{0, 6}};
    const cSample sample = Sample_Pairs(question, ranges, 0, 1);
    EXPECT_EQ(sample.Size, 0u);
    EXPECT_EQ(sample.Formula_1.Zero, 0u);
    EXPECT_TRUE(sample.Formula_1.Ulps.empty());
    EXPECT_FALSE(sample.Formula_1.Median);
    EXPECT_FALSE(sample.Formula_2.Max);
    EXPECT_EQ(sample.Nearer_X.Tie + sample.Nearer_Y.Tie, 0u);
}

} // namespace
