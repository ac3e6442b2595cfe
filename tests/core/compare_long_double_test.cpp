/*
 * Pins down what Compare_Long_Double returns for two numbers and its report flag. Within the
 * tolerance of 0.5 the result is -1 without the report and the difference itself with it. Over the
 * tolerance it is the difference without the report, and with it the marker 1000000001 along with
 * one message. A cRecording_Services is created before the first call of each test, and its
 * message list shows whether a call reported anything.
 */
#include "core/compare_long_double.h"
#include "support/recording_services.h"

#include <gtest/gtest.h>

using namespace core;

namespace {

struct cCompare_Case {
    long double A;
    long double B;
    long double Report_Off;
    long double Report_On;
};

TEST(CompareLongDouble, ResultsOfBothUsesAndBothOrders)
{
    cRecording_Services services;
    const cCompare_Case cases[] = {
        {3.0L, 3.0L, -1.0L, 0.0L},             // equal
        {3.0L, 3.5L, -1.0L, 0.5L},             // exactly the tolerance agrees
        {2160000.0L, 2160000.0L, -1.0L, 0.0L}, // equal grid coordinates
        {0x1p-46L, 0.0L, -1.0L, 0x1p-46L},     // a tiny measured deviation
    };
    for (const cCompare_Case& c : cases) {
        EXPECT_EQ(Compare_Long_Double(c.A, c.B, false), c.Report_Off);
        EXPECT_EQ(Compare_Long_Double(c.B, c.A, false), c.Report_Off);
        EXPECT_EQ(Compare_Long_Double(c.A, c.B, true), c.Report_On);
        // A difference with its sign left in would fail here: 3.5 and 3.0 must give 0.5 in both
        // orders.
        EXPECT_EQ(Compare_Long_Double(c.B, c.A, true), c.Report_On);
    }
    EXPECT_TRUE(services.Messages().empty());
}

TEST(CompareLongDouble, DifferenceOverToleranceWithoutReportIsTheDifference)
{
    cRecording_Services services;
    EXPECT_EQ(Compare_Long_Double(3.0L, 2.0L, false), 1.0L);
    // A coordinate moved by 1 to avoid a division by zero does not count as equal.
    EXPECT_EQ(Compare_Long_Double(2160000.0L, 2160001.0L, false), 1.0L);
    // The long double next above the tolerance of 0.5 is over it.
    constexpr long double just_over = 0x8.000000000000001p-4L;
    // This value is 0.5 + 2^-64 and needs all 64 bits of the significand; rounded to 53 bits it
    // would be 0.5 and agree.
    EXPECT_EQ(Compare_Long_Double(0.0L, just_over, false), just_over);
    EXPECT_TRUE(services.Messages().empty());
}

TEST(CompareLongDouble, DeviationOverToleranceIsReportedOnceAndMarked)
{
    cRecording_Services services;
    EXPECT_EQ(Compare_Long_Double(3.0L, 2.0L, true), 1000000001.0L);
    const auto messages = services.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Caption, "Выход за пределы необходимой погрешности long double.");
    EXPECT_EQ(messages[0].Text, "Ошибка точности сравнения чисел long double.\n\n"
                                "Требуемая погрешность: 4.6873e-04L.\n"
                                "Обнаруженная погрешность: 1.");
}

TEST(CompareLongDouble, NotANumberAgrees)
{
    cRecording_Services services;
    const long double nan = __builtin_nanl("");
    EXPECT_EQ(Compare_Long_Double(nan, 1.0L, false), -1.0L);
    EXPECT_TRUE(services.Messages().empty());
}

} // namespace
