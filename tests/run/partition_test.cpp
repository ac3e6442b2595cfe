#include "run/run_search.h"

#include <gtest/gtest.h>
#include <vector>

using namespace run;

namespace {

constexpr uint32_t D = 2160000;

std::vector<cRange> Ranges(uint32_t count)
{
    std::vector<cRange> ranges;
    const float part_size_float = Part_Size_Float_For(cGrid{}, count);
    for (uint32_t d = 0; d < count; ++d) {
        ranges.push_back(Partition(cGrid{}, d, count, part_size_float));
    }
    return ranges;
}

// How often each X1 grid value is swept.
std::vector<int> Coverage(uint32_t count)
{
    std::vector<int> times(60, 0);
    for (const cRange& r : Ranges(count)) {
        for (uint32_t x = r.Begin; x < r.End; x += D) {
            ++times[x / D];
        }
    }
    return times;
}

TEST(Partition, RangesForCommonWorkerCounts)
{
    const struct {
        uint32_t Count;
        std::vector<cRange> Expected;
    } cases[] = {
        {1, {{0, 129600000}}},
        {3, {{0, 43200000}, {43200000, 86400000}, {86400000, 129600000}}},
        {7,
         {{0, 17280000},
          {17280000, 36720000},
          {36720000, 54000000},
          {54000000, 73440000},
          {73440000, 90720000},
          {90720000, 110160000},
          {110160000, 129600000}}},
    };
    for (const auto& c : cases) {
        const auto ranges = Ranges(c.Count);
        ASSERT_EQ(ranges.size(), c.Expected.size());
        for (size_t d = 0; d < ranges.size(); ++d) {
            EXPECT_EQ(ranges[d].Begin, c.Expected[d].Begin) << c.Count << " workers, " << d;
            EXPECT_EQ(ranges[d].End, c.Expected[d].End) << c.Count << " workers, " << d;
        }
    }
    const auto fifteen = Ranges(15);
    for (uint32_t d = 0; d < 15; ++d) {
        EXPECT_EQ(fifteen[d].Begin, d * 8640000);
        EXPECT_EQ(fifteen[d].End, (d + 1) * 8640000);
    }
}

TEST(Partition, SevenWorkersQuotientIsWholeInSinglePrecision)
{
    EXPECT_EQ(Part_Size_Float_For(cGrid{}, 7), 18514286.0f);
    EXPECT_EQ(Part_Size_Float_For(cGrid{}, 21), 6171428.5f);
}

TEST(Partition, TwentyOneWorkersSweepOneValueTwiceAndOneNever)
{
    const auto ranges = Ranges(21);
    EXPECT_EQ(ranges[6].Begin, 36720000u);
    EXPECT_EQ(ranges[6].End, 43200000u);
    EXPECT_EQ(ranges[7].Begin, 41040000u);
    EXPECT_EQ(ranges[7].End, 47520000u);
    EXPECT_EQ(ranges[13].End, 84240000u);
    EXPECT_EQ(ranges[14].Begin, 86400000u);
    const auto times = Coverage(21);
    EXPECT_EQ(times[41040000 / D], 2);
    EXPECT_EQ(times[84240000 / D], 0);
}

TEST(Partition, WhichCountsCoverTheAxisExactlyOnce)
{
    // The single-precision part size decides: kept as a double, 14, 22 and 39 would move.
    const std::vector<uint32_t> uneven = {21, 26, 28, 33, 34, 35, 38, 42,
                                          44, 46, 51, 52, 55, 56, 57, 58};
    for (uint32_t count = 1; count < 60; ++count) {
        const auto times = Coverage(count);
        bool once = true;
        for (int t : times) {
            once = once && t == 1;
        }
        const bool expected_once = std::find(uneven.begin(), uneven.end(), count) == uneven.end();
        EXPECT_EQ(once, expected_once) << count << " workers";
    }
}

TEST(Partition, SixtyOrMoreWorkersGetOneStepEach)
{
    const auto ranges = Ranges(64);
    for (uint32_t d = 0; d < 58; ++d) {
        EXPECT_EQ(ranges[d].Begin, d * D);
        EXPECT_EQ(ranges[d].End, (d + 1) * D);
    }
    EXPECT_EQ(ranges[58].Begin, 125280000u);
    EXPECT_EQ(ranges[58].End, 129600000u);
    EXPECT_EQ(ranges[59].Begin, 127440000u);
    EXPECT_EQ(ranges[59].End, 129600000u);
    for (uint32_t d = 60; d < 64; ++d) {
        EXPECT_GE(ranges[d].Begin, ranges[d].End) << d;
    }
    EXPECT_EQ(Coverage(64)[59], 2);
}

// Other grids: N·D in place of 129,600,000, D in place of 2,160,000, N workers or more in place
// of 60, the steps in 64 bits.
TEST(Partition, OtherGridsReadNAndD)
{
    struct cCase {
        cGrid Grid;
        uint32_t Count;
        std::vector<cRange> Expected;
    };
    const cCase cases[] = {
        // 8 values of 16,200,000 over 3 workers: 43,200,000 each, brought down to the grid.
        {{8, 16200000}, 3, {{0, 32400000}, {32400000, 81000000}, {81000000, 129600000}}},
        // As many workers as values: one step each, the last ending at the axis end.
        {{4, 1000}, 4, {{0, 1000}, {1000, 2000}, {2000, 4000}, {3000, 4000}}},
        // More workers than values: the next to last value's End reaches the axis end (so the
        // last value is swept twice, as with 60 or more workers on the default grid), those past
        // the end sweep nothing.
        {{2, 1000}, 5, {{0, 2000}, {1000, 2000}, {2000, 2000}, {3000, 2000}, {4000, 2000}}},
    };
    for (const cCase& c : cases) {
        const float part_size_float = Part_Size_Float_For(c.Grid, c.Count);
        for (uint32_t d = 0; d < c.Count; ++d) {
            const cRange range = Partition(c.Grid, d, c.Count, part_size_float);
            EXPECT_EQ(range.Begin, c.Expected[d].Begin) << c.Grid.Values << ", worker " << d;
            EXPECT_EQ(range.End, c.Expected[d].End) << c.Grid.Values << ", worker " << d;
        }
    }
}

TEST(Partition, NothingWrapsNearTwoToThe31)
{
    // N·D = 2^31 with 128 workers: d × D reaches 127 × 2^30, far beyond 32 bits.
    const cGrid grid{2, uint32_t{1} << 30};
    const float part_size_float = Part_Size_Float_For(grid, 128);
    EXPECT_EQ(part_size_float, 16777216.0f);
    std::vector<int> times(2, 0);
    for (uint32_t d = 0; d < 128; ++d) {
        const cRange range = Partition(grid, d, 128, part_size_float);
        EXPECT_LE(range.End, grid.Extent()) << d;
        for (uint64_t x = range.Begin; x < range.End; x += grid.Step) {
            ++times[x / grid.Step];
        }
    }
    EXPECT_EQ(times, (std::vector<int>{1, 2}));

    // 100 values near 2^31 over 14 workers: every value swept exactly once.
    const cGrid wide{100, 21474836};
    std::vector<int> swept(100, 0);
    const float wide_part = Part_Size_Float_For(wide, 14);
    for (uint32_t d = 0; d < 14; ++d) {
        const cRange range = Partition(wide, d, 14, wide_part);
        for (uint64_t x = range.Begin; x < range.End; x += wide.Step) {
            ++swept[x / wide.Step];
        }
    }
    EXPECT_EQ(swept, std::vector<int>(100, 1));
}

} // namespace
