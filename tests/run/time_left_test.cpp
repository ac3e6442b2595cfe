// The estimate of a run's time left from its running workers' progress, and its text.

#include "run/time_left.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

using namespace run;

namespace {

struct cTime_Left_Case {
    const char* Name;
    // Each worker is {percent of its range done, percent of the current pass, passes}: {20, 50, 5}
    // stands at 20 + 50 / 5 = 30%.
    std::vector<cWorker_Progress> Running;
    long double Elapsed;
    std::optional<long double> Left;
};

// The expected time is elapsed * (100 - p) / p for the smallest p: with 80, 40 and 60% after 20 s,
// 20 * 60 / 40 = 30 s. One worker under 1% withholds the estimate even beside one at 90%, and a
// sum past 100% gives 0, not a negative time.
TEST(TimeLeft, TheSlowestRunningWorkerSetsTheEstimate)
{
    const cTime_Left_Case cases[] = {
        {"half done: as long again", {{50, 0, 4}}, 30.0L, 30.0L},
        {"a quarter done: three times as long", {{25, 0, 4}}, 10.0L, 30.0L},
        // 20% of the range and half of the next of 5 passes: 30%.
        {"the pass counts by its share of the range", {{20, 50, 5}}, 3.0L, 7.0L},
        {"the slowest of three", {{80, 0, 5}, {40, 0, 5}, {60, 0, 5}}, 20.0L, 30.0L},
        {"the pass alone lifts a worker over 1%", {{0, 50, 10}}, 5.0L, 5.0L * 95.0L / 5.0L},
        {"all but done: nothing left", {{99, 100, 1}}, 60.0L, 0.0L},
        {"within the first second: none", {{50, 0, 4}}, 0.9L, std::nullopt},
        {"a worker under 1%: none", {{90, 0, 4}, {0, 9, 10}}, 10.0L, std::nullopt},
        {"no worker running: none", {}, 10.0L, std::nullopt},
        {"no passes counts as one", {{50, 0, 0}}, 4.0L, 4.0L},
    };
    for (const cTime_Left_Case& c : cases) {
        const std::optional<long double> left = Time_Left(c.Running, c.Elapsed);
        // A mismatch ends the test here, so *c.Left below is read only when it holds a value.
        ASSERT_EQ(left.has_value(), c.Left.has_value()) << c.Name;
        if (left) {
            EXPECT_NEAR(static_cast<double>(*left), static_cast<double>(*c.Left), 1e-12) << c.Name;
        }
    }
}

TEST(TimeLeft, TextRoundsToTheSecondAndFromAnHourToTheMinute)
{
    // Rounding comes before the choice of units: 59.5 s becomes 60 and reads as a minute. From an
    // hour on, 7529 s is 125.48 min, hence 2 h 5 min, while 7531 s rounds up to 126. The last text
    // equals 1e9 s rounded to the minute, so huge estimates are expected to be capped.
    const std::pair<long double, std::string> cases[] = {
        {0.2L, "Осталось около 1 с"},
        {44.6L, "Осталось около 45 с"},
        {59.5L, "Осталось около 1 мин"},
        {80.0L, "Осталось около 1 мин 20 с"},
        {3599.4L, "Осталось около 59 мин 59 с"},
        {3599.6L, "Осталось около 1 ч"},
        {7529.0L, "Осталось около 2 ч 5 мин"},
        {7531.0L, "Осталось около 2 ч 6 мин"},
        {1e30L, "Осталось около 277777 ч 47 мин"},
    };
    for (const auto& [seconds, text] : cases) {
        EXPECT_EQ(Time_Left_Text(seconds), text) << static_cast<double>(seconds);
    }
}

} // namespace
