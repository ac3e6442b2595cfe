// The sampled body: drawn from the pairs the reference sweep evaluates, in proportion per range,
// reproducible under a seed.

#include "core/compare_long_double.h"
#include "core/line.h"
#include "run/run_sample.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <stop_token>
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
            if (Compare_Real<Real>(k1, k2, false) < 0 ||
                Compare_Real<Real>(k2, static_cast<Real>(0), false) < 0)
                continue;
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
    ASSERT_GT(all, 0u);

    const uint64_t size = 20'000;
    const auto drawn = Draw_Pairs(question, ranges, size, 7);
    ASSERT_EQ(drawn.size(), ranges.size());
    uint64_t total_drawn = 0;
    for (size_t r = 0; r < ranges.size(); ++r) {
        uint64_t range_count = 0;
        for (const auto& [key, count] : evaluated[r])
            range_count += count;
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
        const double reach = (1.0 - std::exp(-per_pair)) * static_cast<double>(evaluated[r].size());
        EXPECT_GT(static_cast<double>(seen.size()), 0.9 * reach) << "range " << r;
    }
    EXPECT_EQ(total_drawn, size);
}

INSTANTIATE_TEST_SUITE_P(Grids, SampleDraw,
                         ::testing::Values(cSample_Case{cPrecision::Extended_64, {3, 2}},
                                           cSample_Case{cPrecision::Double_53, {3, 2}},
                                           cSample_Case{cPrecision::Extended_64, {4, 1000}}));

TEST(Sample, SameSeedSameSampleAnotherSeedAnother)
{
    cQuestion question;
    question.Grid = {4, 1000};
    const std::vector<cSample_Range> ranges = {{0, 2000}, {2000, 4000}};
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
        uint64_t count = errors->Zero;
        for (const auto& [binade, n] : errors->Ulps)
            count += n;
        EXPECT_EQ(count, 500u);
        ASSERT_TRUE(errors->Median && errors->Max);
        EXPECT_LE(*errors->Median, *errors->Max);
    }
    EXPECT_EQ(first.Nearer_X.Formula_1 + first.Nearer_X.Formula_2 + first.Nearer_X.Tie, 500u);
    EXPECT_EQ(first.Nearer_Y.Formula_1 + first.Nearer_Y.Formula_2 + first.Nearer_Y.Tie, 500u);
}

// Blocks and passes change only how much is held at once: the same pairs are drawn, and the
// sample is the same to the last bit, its medians found in one pass or in several (down to
// buckets of one value, which the many exact zeros of a small grid give).
TEST(Sample, SameWhateverItsBlocksAndPasses)
{
    for (const cPrecision precision : {cPrecision::Extended_64, cPrecision::Double_53}) {
        const cQuestion question{precision, {5, 1000}};
        const std::vector<cSample_Range> ranges = {{0, 2000}, {2000, 5000}};
        constexpr uint64_t size = 4001;
        const cSample_Limits whole{size, size};
        const auto sorted_draw = [&](cSample_Limits limits) {
            std::vector<std::vector<cPair_Key>> keys;
            for (const auto& range : Draw_Pairs(question, ranges, size, 11, limits)) {
                keys.emplace_back();
                for (const cSampled_Pair& pair : range)
                    keys.back().push_back(Key_Of(pair));
                std::sort(keys.back().begin(), keys.back().end());
            }
            return keys;
        };
        const cSample expected = Sample_Pairs(question, ranges, size, 11, whole);
        ASSERT_TRUE(expected.Formula_1.Median && expected.Formula_2.Median);
        for (const cSample_Limits limits : {cSample_Limits{1, 0}, cSample_Limits{7, 1},
                                            cSample_Limits{100, 40}, cSample_Limits{999, 2000}}) {
            SCOPED_TRACE(testing::Message()
                         << "block " << limits.Block << ", kept " << limits.Collected);
            EXPECT_EQ(sorted_draw(limits), sorted_draw(whole));
            const cSample sample = Sample_Pairs(question, ranges, size, 11, limits);
            EXPECT_EQ(sample.Size, expected.Size);
            const std::pair<const cFormula_Errors*, const cFormula_Errors*> formulas[] = {
                {&sample.Formula_1, &expected.Formula_1}, {&sample.Formula_2, &expected.Formula_2}};
            for (const auto& [got, want] : formulas) {
                EXPECT_EQ(got->Zero, want->Zero);
                EXPECT_EQ(got->Ulps, want->Ulps);
                EXPECT_EQ(got->Median, want->Median);
                EXPECT_EQ(got->Max, want->Max);
            }
            EXPECT_EQ(sample.Nearer_X.Formula_1, expected.Nearer_X.Formula_1);
            EXPECT_EQ(sample.Nearer_Y.Tie, expected.Nearer_Y.Tie);
        }
    }
}

// Stopped before it starts, a sample ends with none, whatever its size.
TEST(Sample, StoppedEndsWithNone)
{
    const cQuestion question{cPrecision::Extended_64, {5, 1000}};
    const std::vector<cSample_Range> ranges = {{0, 5000}};
    std::stop_source source;
    source.request_stop();
    std::atomic<uint64_t> measured{0};
    EXPECT_FALSE(Sample_Pairs(question, ranges, 100'000'000, 1, source.get_token(), &measured));
    EXPECT_EQ(measured.load(), 0u);
}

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
