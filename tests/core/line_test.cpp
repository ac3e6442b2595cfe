/*
 * Exercises the line class through Calc_K_B, which computes K and B from two points and, when
 * asked to check, computes the coordinates back and compares them with the given ones. The tests
 * set the public fields, call Calc_K_B and read the outcome from the same object: the largest
 * deviation with the points it arose at, the error text and the count of failed checks. These
 * survive from call to call, so what a test expects after a second call depends on the first.
 */
#include "core/line.h"
#include "support/recording_services.h"

#include <gtest/gtest.h>

using namespace core;

namespace {

// Starts from a line of zeros and sets the points through the fields, the same way the tests
// change a line between two calls.
cLine Line_Through(long double x1, long double y1, long double x2, long double y2)
{
    cLine line(0.0L, 0.0L, 0.0L, 0.0L);
    line.X1 = x1;
    line.Y1 = y1;
    line.X2 = x2;
    line.Y2 = y2;
    return line;
}

const std::string Caption_Compare = "Выход за пределы необходимой погрешности long double.";

TEST(Line, ExactLineHasNoDeviationAndKeepsEmptyWorstCase)
{
    cRecording_Services services;
    cLine line = Line_Through(0.0L, 0.0L, 1.0L, 2160000.0L);
    EXPECT_TRUE(line.Calc_K_B(true));
    EXPECT_EQ(line.K, 2160000.0L);
    EXPECT_EQ(line.B, 0.0L);
    EXPECT_EQ(line.Deviation_Max, 0.0L);
    // X2 is 1 here, yet 0 is expected: the worst-case points are stored when a deviation exceeds
    // the largest so far, and 0 does not exceed the initial 0.
    EXPECT_EQ(line.X2_Deviation_Max, 0.0L);
    EXPECT_EQ(line.Y2_Deviation_Max, 0.0L);
    EXPECT_TRUE(line.Error_Text.empty());
    EXPECT_TRUE(services.Messages().empty());
}

TEST(Line, LineThatOnlyPassesWithA64BitSignificand)
{
    cRecording_Services services;
    cLine line = Line_Through(127440000.0L, 127440000.0L, 8640000.0L, 127440001.0L);
    EXPECT_TRUE(line.Calc_K_B(true));
    // The X1 deviation, 58,320,001 * 2^-37, is the worst; X2's 455,625 * 2^-30 is slightly less.
    EXPECT_EQ(line.Deviation_Max, 58320001.0L * 0x1p-37L);
    EXPECT_EQ(line.X1_Deviation_Max, 127440000.0L);
    EXPECT_EQ(line.Y1_Deviation_Max, 127440000.0L);
    EXPECT_EQ(line.X2_Deviation_Max, 8640000.0L);
    EXPECT_EQ(line.Y2_Deviation_Max, 127440001.0L);
    EXPECT_TRUE(services.Messages().empty());
}

TEST(Line, DeviationOfExactlyHalfPasses)
{
    cRecording_Services services;
    // 7e18 lies between 2^62 and 2^63, where neighbouring long doubles are 0.5 apart, so an X2
    // computed back one step off deviates by exactly the tolerance.
    cLine line = Line_Through(0.0L, 1.0L, 7e18L, 0.0L);
    EXPECT_TRUE(line.Calc_K_B(true));
    EXPECT_EQ(line.Deviation_Max, 0.5L);
    EXPECT_EQ(line.X2_Deviation_Max, 7e18L);
    EXPECT_TRUE(services.Messages().empty());
}

TEST(Line, DeviationOverToleranceFailsWithBoxAndReport)
{
    cRecording_Services services;
    // 14e18 lies between 2^63 and 2^64, where neighbouring long doubles are 1 apart, so a single
    // step off is already over the tolerance.
    cLine line = Line_Through(0.0L, 1.0L, 14e18L, 0.0L);
    EXPECT_FALSE(line.Calc_K_B(true));
    EXPECT_EQ(line.Deviation_Max, 1000000001.0L);
    EXPECT_EQ(line.X2_Deviation_Max, 14e18L);
    const auto messages = services.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Caption, Caption_Compare);
    EXPECT_EQ(messages[0].Text.substr(messages[0].Text.rfind('\n') + 1),
              "Обнаруженная погрешность: 1.");
    EXPECT_EQ(
        line.Error_Text,
        "Ошибка точности расчёта K и B уравнения прямой (самоконтроль обратным расчётом X и Y)."
        "\n\nИсходные данные: X1=0, Y1=1, X2=1.4e+19, Y2=0\n"
        "Расчётные данные: K=-7.14285714285714e-20, B=1\n"
        "Проверочные данные: X1=-0, Y1=1, X2=1.4e+19, Y2=0.");
}

TEST(Line, SecondFailureKeepsFirstWorstCaseAndDescribesItself)
{
    cRecording_Services services;
    cLine line = Line_Through(0.0L, 1.0L, 14e18L, 0.0L);
    EXPECT_FALSE(line.Calc_K_B(true));
    line.X2 = 15e18L;
    EXPECT_FALSE(line.Calc_K_B(true));
    // Both failures record the same marker, and an equal value does not replace the stored one, so
    // the points remain those of the first line.
    EXPECT_EQ(line.Deviation_Max, 1000000001.0L);
    EXPECT_EQ(line.X2_Deviation_Max, 14e18L);
    EXPECT_NE(line.Error_Text.find("X2=1.5e+19, Y2=0\n"), std::string::npos);

    // A successful line afterwards leaves the report of the last failure.
    const std::string report = line.Error_Text;
    line.X1 = 0.0L;
    line.Y1 = 0.0L;
    line.X2 = 1.0L;
    line.Y2 = 2160000.0L;
    EXPECT_TRUE(line.Calc_K_B(true));
    EXPECT_EQ(line.Error_Text, report);
    EXPECT_EQ(services.Messages().size(), 2u);
}

TEST(Line, WithoutCheckOnlyKAndBChange)
{
    cRecording_Services services;
    cLine line = Line_Through(0.0L, 1.0L, 14e18L, 0.0L);
    EXPECT_TRUE(line.Calc_K_B(false));
    EXPECT_EQ(line.B, 1.0L);
    EXPECT_EQ(line.Deviation_Max, 0.0L);
    EXPECT_TRUE(line.Error_Text.empty());
    EXPECT_TRUE(services.Messages().empty());
}

// The line that only passes with a 64-bit significand: with 53 bits the same steps give X1 and
// X2 deviations of 320,625 * 2^-19 (about 0.6115) and a failed check, counted once per check.
TEST(Line, SameLineFailsWithA53BitSignificand)
{
    cRecording_Services services;
    cLine_Double line(0.0, 0.0, 0.0, 0.0);
    line.X1 = 127440000.0;
    line.Y1 = 127440000.0;
    line.X2 = 8640000.0;
    line.Y2 = 127440001.0;
    line.Report = false;
    EXPECT_FALSE(line.Calc_K_B(true));
    EXPECT_EQ(line.Deviation_Max, 0x1.391c4p-1);
    EXPECT_EQ(line.Deviation_Max, 320625.0 * 0x1p-19);
    EXPECT_EQ(line.X1_Deviation_Max, 127440000.0);
    EXPECT_EQ(line.Y2_Deviation_Max, 127440001.0);
    // X1 and X2 fail one check each; Y1 and Y2 pass theirs.
    EXPECT_EQ(line.Over_Tolerance_Count, 2u);
    EXPECT_NE(line.Error_Text.find("Проверочные данные: X1=127440000.611544, Y1=127440000, "
                                   "X2=8640000.61154366, Y2=127440001."),
              std::string::npos)
        << line.Error_Text;
    // Measured as itself: no box.
    EXPECT_TRUE(services.Messages().empty());

    // With the boxes of the default question on, the same two checks show two boxes and record
    // the marker.
    cLine_Double boxed = line;
    boxed.Report = true;
    boxed.Deviation_Max = 0.0;
    EXPECT_FALSE(boxed.Calc_K_B(true));
    // The marker is a fixed value and not 1000000000 plus the deviation: the deviations behind it
    // are about 0.61 here.
    EXPECT_EQ(boxed.Deviation_Max, 1000000001.0);
    // The copy brings along the count of 2 from the first call and adds its own 2.
    EXPECT_EQ(boxed.Over_Tolerance_Count, 4u);
    EXPECT_EQ(services.Messages().size(), 2u);
}

TEST(Line, OverToleranceCountCountsEachCheck)
{
    cRecording_Services services;
    cLine line = Line_Through(0.0L, 1.0L, 14e18L, 0.0L);
    line.Report = false;
    EXPECT_FALSE(line.Calc_K_B(true));
    // Only X2 is off (by 1), measured as itself.
    EXPECT_EQ(line.Deviation_Max, 1.0L);
    EXPECT_EQ(line.Over_Tolerance_Count, 1u);
    // Back to a deviation of exactly 0.5, which passes: the count is neither raised nor reset by a
    // call that succeeds.
    line.X2 = 7e18L;
    EXPECT_TRUE(line.Calc_K_B(true));
    EXPECT_EQ(line.Over_Tolerance_Count, 1u);
    EXPECT_TRUE(services.Messages().empty());
}

} // namespace
