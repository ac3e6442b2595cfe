#include "platform/convert.h"
#include "run/labels.h"
#include "run/run_search.h"
#include "search/shared_state.h"
#include "support/allocation/failing_new.h"
#include "support/recording_display.h"
#include "support/recording_services.h"
#include "support/test_request.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

using namespace search;
using namespace run;

namespace {

using platform::Float_To_Str;

// Compared whole with the recorded box, so a change of this wording in the search has to be made
// here too.
const std::string Refusal_Text = "Отмена старта. Ещё есть незавершённые потоки.";
const std::string Refusal_Caption = "Ну вот неймётся понажимать, да?";

class RunSearch : public ::testing::Test {
protected:
    // The runs' session: `count` workers, a counter of 1000 ticks a second.
    void Use_Workers(uint32_t count) { Session_Slot.emplace(count, 1000); }
    cSession& Session() { return *Session_Slot; }

    cRecording_Services Services;
    cRecording_Display Form;
    // The series the tests' Start asks for: no mode chosen, one run.
    cSeries_Request Request = Test_Request();
    std::optional<cSession> Session_Slot;
};

TEST_F(RunSearch, LinesRunResetsStartsPollsAndShowsTheResult)
{
    Use_Workers(2);
    const std::optional<cRun_Outcome> outcome =
        Run_Search(Form, Session(), Test_Request(cMode::Lines));
    ASSERT_TRUE(outcome);

    // The reset comes first, in order: the overall labels, then each row, then its colour.
    const std::vector<std::string> reset(Form.Writes.begin(), Form.Writes.begin() + 19);
    const std::vector<std::string> expected_reset = {"Label_Deviation_Max=----",
                                                     "Label_X1_Deviation_Max=----",
                                                     "Label_Y1_Deviation_Max=----",
                                                     "Label_X2_Deviation_Max=----",
                                                     "Label_Y2_Deviation_Max=----",
                                                     "Labels_Thread_Begin_End_Discrete0=-",
                                                     "Labels_Thread_Part_Size0=-",
                                                     "Labels_Thread_Time0=-",
                                                     "Labels_Thread_Percent0=-",
                                                     "Labels_Thread_Deviation0=-",
                                                     "Labels_Thread_XY0=-",
                                                     "colour0=808080",
                                                     "Labels_Thread_Begin_End_Discrete1=-",
                                                     "Labels_Thread_Part_Size1=-",
                                                     "Labels_Thread_Time1=-",
                                                     "Labels_Thread_Percent1=-",
                                                     "Labels_Thread_Deviation1=-",
                                                     "Labels_Thread_XY1=-",
                                                     "colour1=808080"};
    EXPECT_EQ(reset, expected_reset);
    EXPECT_EQ(Form.Writes[19],
              "Labels_Thread_Begin_End_Discrete0=For: 0-->64800000 с шагом 2160000");
    EXPECT_EQ(Form.Writes[20],
              "Labels_Thread_Part_Size0=Числовая нагрузка (порций): 64800000 (30)");
    EXPECT_EQ(Form.Row_Caption(Labels_Thread_Begin_End_Discrete, 1),
              "For: 64800000-->129600000 с шагом 2160000");

    // Every row ends black with its final captions; the overall result is the larger worker's.
    for (unsigned row = 0; row < 2; ++row) {
        EXPECT_EQ(Form.Row_Colour(row), clBlack);
        EXPECT_EQ(Form.Row_Caption(Labels_Thread_Percent, row), "100%");
        EXPECT_EQ(Form.Row_Caption(Labels_Thread_Time, row), "Время работы, с: 0");
        EXPECT_EQ(Form.Row_Caption(Labels_Thread_Deviation, row),
                  "Макс. погр.: " + Float_To_Str(Form.Finished_Deviation.at(row)));
        EXPECT_EQ(Form.Row_Caption(Labels_Thread_XY, row).rfind("X1: ", 0), 0u);
    }
    const long double worst = std::max(Form.Finished_Deviation[0], Form.Finished_Deviation[1]);
    EXPECT_GT(worst, 0.0L);
    EXPECT_EQ(outcome->Overall.Deviation, worst);
    EXPECT_EQ(Form.Caption("Label_Deviation_Max"), Float_To_Str(worst));
    EXPECT_EQ(Form.Caption("Label_X1_Deviation_Max"), Float_To_Str(outcome->Overall.X1));
    EXPECT_EQ(Form.Caption("Label_Time_Last"), "0");

    EXPECT_EQ(Services.Priority_Calls(), (std::vector<bool>{true, false}));
    EXPECT_EQ(Services.Beeps.load(), 1u);
    EXPECT_TRUE(Services.Messages().empty());
    EXPECT_FALSE(Session().Run_In_Progress());
    EXPECT_GE(Form.Pumps, 2u);
}

TEST_F(RunSearch, OneWorkerFindsTheSameWorstDeviationAsTwo)
{
    Use_Workers(2);
    const std::optional<cRun_Outcome> two = Run_Search(Form, Session(), Test_Request(cMode::Lines));
    ASSERT_TRUE(two);
    Use_Workers(1);
    cRecording_Display single;
    const std::optional<cRun_Outcome> one =
        Run_Search(single, Session(), Test_Request(cMode::Lines));
    ASSERT_TRUE(one);
    EXPECT_EQ(single.Row_Caption(Labels_Thread_Begin_End_Discrete, 0),
              "For: 0-->129600000 с шагом 2160000");
    EXPECT_EQ(single.Row_Caption(Labels_Thread_Part_Size, 0),
              "Числовая нагрузка (порций): 129600000 (60)");
    EXPECT_EQ(one->Overall.Deviation, two->Overall.Deviation);
}

TEST_F(RunSearch, CancelEndsTheRunAndTheSeries)
{
    Use_Workers(3);
    Request.Mode = cMode::Intersections;
    Request.Runs_Text = "5";
    Form.On_Process_Messages = [&] { Button_CancelClick(Session()); };
    Button_StartClick(Form, Session(), Request);

    for (unsigned row = 0; row < 3; ++row) {
        EXPECT_EQ(Form.Row_Colour(row), clBlack);
        EXPECT_NE(Form.Row_Caption(Labels_Thread_Percent, row), "100%");
        EXPECT_EQ(Form.Row_Caption(Labels_Thread_Time, row).rfind("Время работы, с: ", 0), 0u);
        EXPECT_NE(Form.Row_Caption(Labels_Thread_XY, row).find("; X12=: "), std::string::npos);
        EXPECT_NE(Form.Row_Caption(Labels_Thread_XY, row).find("; X1(2): "), std::string::npos);
    }
    // In the intersections mode the overall coordinates keep the reset zeros.
    EXPECT_EQ(Form.Caption("Label_X1_Deviation_Max"), "0");
    EXPECT_EQ(Form.Caption("Label_Time_Count"), "1");
    EXPECT_EQ(Form.Writes_Starting("Label_Time_Last=").size(), 1u);
    EXPECT_EQ(Session().Cancel_Flag.load(), 1);
    ASSERT_EQ(Form.Ends.size(), 1u);
    EXPECT_TRUE(Form.Ends[0].Cancelled);
    EXPECT_EQ(Form.Ends[0].Count, 1);
    // Once cancelled, each pass over the three rows pauses once, not after every row: the cancel
    // shows within the pass it came in. The pause before the first pump came before the cancel.
    EXPECT_GE(Form.Pumps, 3u);
    EXPECT_LE(Services.Sleeps.load(), Form.Pumps / 3 + 1);
}

TEST_F(RunSearch, ContextMenuKeyCancelsLikeTheButton)
{
    Use_Workers(2);
    Form.Key_Down = [] { return true; };
    ASSERT_TRUE(Run_Search(Form, Session(), Test_Request(cMode::Intersections)));
    EXPECT_EQ(Session().Cancel_Flag.load(), 1);
    EXPECT_EQ(Form.Row_Colour(0), clBlack);
    EXPECT_EQ(Form.Row_Colour(1), clBlack);
}

// A Start inside a run is refused before anything else, with one box that nothing waits for,
// and leaves the running run as it was: its display, its time and a Cancel pressed before.
TEST_F(RunSearch, SecondStartInsideARunIsRefusedOnceAndChangesNothing)
{
    Use_Workers(2);
    Request.Mode = cMode::Lines;
    Request.Runs_Text = "1000";         // refused as a whole: one box, not 1000
    Request.Question.Grid.Values = 101; // not even looked at
    int pump = 0;
    size_t writes_before_refusal = 0;
    size_t writes_after_refusal = 0;
    Form.On_Process_Messages = [&] {
        ++pump;
        if (pump == 1) {
            Button_CancelClick(Session()); // kept: the run still ends cancelled
            writes_before_refusal = Form.Writes.size();
            Button_StartClick(Form, Session(), Request);
            writes_after_refusal = Form.Writes.size();
            EXPECT_EQ(Session().Cancel_Flag.load(), 1);
        }
    };
    ASSERT_TRUE(Run_Search(Form, Session(), Test_Request(cMode::Intersections)));

    const auto messages = Services.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Text, Refusal_Text);
    EXPECT_EQ(messages[0].Caption, Refusal_Caption);
    EXPECT_EQ(writes_after_refusal, writes_before_refusal);
    // The running run kept its rows and the cancel; the refused click wrote no series label.
    EXPECT_TRUE(Form.Writes_Starting("Label_Time_Count=").empty());
    EXPECT_EQ(Form.Row_Caption(Labels_Thread_Begin_End_Discrete, 0),
              "For: 0-->64800000 с шагом 2160000");
    EXPECT_EQ(Form.Row_Colour(0), clBlack);
    EXPECT_NE(Form.Row_Caption(Labels_Thread_Percent, 0), "100%");
    EXPECT_EQ(Form.Writes_Starting("Label_Deviation_Max=----").size(), 1u);
    EXPECT_EQ(Services.Priority_Calls(), (std::vector<bool>{true, false}));
}

TEST_F(RunSearch, FailedWorkerReadsSbojAndEndsTheSeriesAfterItsRun)
{
    Use_Workers(2);
    Request.Mode = cMode::Lines;
    Request.Runs_Text = "3";
    Fail_Next_Worker_Allocation(sizeof(cLine)); // one worker's first line record
    Button_StartClick(Form, Session(), Request);

    // The run went to its end (the other worker finished its range); no second run started.
    EXPECT_EQ(Form.Caption("Label_Time_Count"), "1");
    ASSERT_EQ(Form.Ends.size(), 1u);
    EXPECT_TRUE(Form.Ends[0].Worker_Failed);
    std::vector<std::string> progress;
    for (unsigned row = 0; row < 2; ++row) {
        EXPECT_EQ(Form.Row_Colour(row), clBlack);
        progress.push_back(Form.Row_Caption(Labels_Thread_Percent, row));
    }
    std::sort(progress.begin(), progress.end());
    EXPECT_EQ(progress, (std::vector<std::string>{"100%", "Сбой"}));
    const auto messages = Services.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Caption, "Поток прерван непредвиденной ошибкой.");
    EXPECT_NE(messages[0].Text.find("std::bad_alloc"), std::string::npos) << messages[0].Text;

    // The next series starts afresh.
    Request.Runs_Text = "1";
    Button_StartClick(Form, Session(), Request);
    ASSERT_EQ(Form.Ends.size(), 2u);
    EXPECT_FALSE(Form.Ends[1].Worker_Failed);
    EXPECT_EQ(Form.Row_Caption(Labels_Thread_Percent, 0), "100%");
    EXPECT_EQ(Form.Row_Caption(Labels_Thread_Percent, 1), "100%");
}

TEST_F(RunSearch, SeriesKeepsShortestLongestAndCount)
{
    // 64 workers: 60 sweep one or two values each, the rest nothing.
    Use_Workers(64);
    Request.Mode = cMode::Lines;
    Request.Runs_Text = "3";
    std::vector<int64_t> durations = {12700, 10000, 11000, 20000, 25000};
    size_t run = 0;
    Services.On_Priority = [&](bool idle) {
        if (!idle) {
            Services.Counter += durations.at(run++); // the run's end is read right after
        }
    };
    Button_StartClick(Form, Session(), Request);
    EXPECT_EQ(
        Form.Writes_Starting("Label_Time_"),
        (std::vector<std::string>{"Label_Time_Last=12", "Label_Time_Max=12", "Label_Time_Min=12",
                                  "Label_Time_Count=1", "Label_Time_Last=10", "Label_Time_Max=12",
                                  "Label_Time_Min=10", "Label_Time_Count=2", "Label_Time_Last=11",
                                  "Label_Time_Max=12", "Label_Time_Min=10", "Label_Time_Count=3"}));
    EXPECT_EQ(Form.Row_Caption(Labels_Thread_Part_Size, 62), "Числовая нагрузка (порций): 0 (0)");
    EXPECT_EQ(Form.Row_Caption(Labels_Thread_Begin_End_Discrete, 63),
              "For: 136080000-->129600000 с шагом 2160000");
    EXPECT_EQ(Form.Row_Caption(Labels_Thread_Deviation, 63), "Макс. погр.: 0");

    // Each end carries the run's exact time and the series so far.
    ASSERT_EQ(Form.Ends.size(), 3u);
    EXPECT_EQ(Form.Ends[0].Seconds, 12.7L);
    EXPECT_EQ(Form.Ends[2].Time_Min, 10);
    EXPECT_EQ(Form.Ends[2].Time_Max, 12);
    EXPECT_EQ(Form.Ends[2].Count, 3);

    // A new series starts from scratch: its minimum is its own shortest run.
    Request.Runs_Text = "2";
    Form.Writes.clear();
    Button_StartClick(Form, Session(), Request);
    EXPECT_EQ(Form.Caption("Label_Time_Max"), "25");
    EXPECT_EQ(Form.Caption("Label_Time_Min"), "20");
    EXPECT_EQ(Form.Caption("Label_Time_Count"), "2");
}

TEST_F(RunSearch, NoRunWithoutModeOrWithoutRepetitions)
{
    Use_Workers(1);
    Request.Runs_Text = "3";
    Button_StartClick(Form, Session(), Request); // no mode selected
    Request.Mode = cMode::Lines;
    Request.Runs_Text = "0";
    Button_StartClick(Form, Session(), Request);
    Request.Runs_Text = "-2";
    Button_StartClick(Form, Session(), Request);
    EXPECT_TRUE(Form.Writes.empty());
    EXPECT_TRUE(Form.Ends.empty());
}

TEST_F(RunSearch, NumberOfRunsThatIsNoIntegerFailsBeforeTheModeIsRead)
{
    Use_Workers(1);
    Request.Runs_Text = "abc";
    EXPECT_THROW(Button_StartClick(Form, Session(), Request), platform::cConvert_Error);
    EXPECT_TRUE(Form.Writes.empty());
}

// Keeps the question and step each finished worker ran with.
class cQuestion_Display : public cRecording_Display {
public:
    void Worker_Finished(unsigned row, const cThread_Deviation_Lines& worker) override
    {
        cRecording_Display::Worker_Finished(row, worker);
        Worker_Questions[row] = worker.Settings.Question;
        Worker_Steps[row] = worker.Settings.Discrete();
    }
    std::map<unsigned, cQuestion> Worker_Questions;
    std::map<unsigned, uint32_t> Worker_Steps;
};

TEST_F(RunSearch, ARunOfAnotherGridShowsItsRangesAndStep)
{
    const struct {
        cGrid Grid;
        uint32_t Workers;
        std::vector<std::string> Ranges;
        std::vector<std::string> Loads;
    } cases[] = {
        {{10, 12960000},
         3,
         {"For: 0-->38880000 с шагом 12960000", "For: 38880000-->77760000 с шагом 12960000",
          "For: 77760000-->129600000 с шагом 12960000"},
         {"Числовая нагрузка (порций): 38880000 (3)", "Числовая нагрузка (порций): 38880000 (3)",
          "Числовая нагрузка (порций): 51840000 (4)"}},
        // An odd step: the quotient 4,500,013.5 gives the even index and the last one +1.
        {{9, 1000003},
         2,
         {"For: 0-->4000012 с шагом 1000003", "For: 4000012-->9000027 с шагом 1000003"},
         {"Числовая нагрузка (порций): 4000012 (4)", "Числовая нагрузка (порций): 5000015 (5)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Grid.Step);
        Use_Workers(c.Workers);
        const cQuestion question{cPrecision::Double_53, c.Grid};
        cQuestion_Display form;
        ASSERT_TRUE(Run_Search(form, Session(), Test_Request(cMode::Lines, question)));
        for (unsigned row = 0; row < c.Workers; ++row) {
            EXPECT_EQ(form.Row_Caption(Labels_Thread_Begin_End_Discrete, row), c.Ranges[row]);
            EXPECT_EQ(form.Row_Caption(Labels_Thread_Part_Size, row), c.Loads[row]);
            EXPECT_EQ(form.Worker_Questions.at(row), question);
            EXPECT_EQ(form.Worker_Steps.at(row), c.Grid.Step);
        }
    }
}

// The series holds the request it started with, whatever its caller does with its own.
TEST_F(RunSearch, TheSeriesKeepsTheQuestionItStartedWith)
{
    Use_Workers(1);
    const cQuestion first{cPrecision::Double_53, {8, 16200000}};
    Request = Test_Request(cMode::Lines, first);
    Request.Runs_Text = "2";
    cQuestion_Display form;
    form.On_Process_Messages = [&] {
        Request.Question = cQuestion{cPrecision::Extended_64, {12, 10800000}};
    };
    Button_StartClick(form, Session(), Request);
    EXPECT_EQ(form.Caption("Label_Time_Count"), "2");
    EXPECT_EQ(form.Writes_Starting("Labels_Thread_Begin_End_Discrete0=For"),
              (std::vector<std::string>(2, "Labels_Thread_Begin_End_Discrete0=For: 0-->129600000 с "
                                           "шагом 16200000")));
    EXPECT_EQ(form.Worker_Questions.at(0), first);
}

// Keeps what each finished worker published about the tolerance.
class cOver_Display : public cRecording_Display {
public:
    struct cOver {
        bool Over;
        bool Count_Known;
        uint64_t Count;
        long double Deviation;
    };
    void Worker_Finished(unsigned row, const cThread_Deviation_Lines& worker) override
    {
        cRecording_Display::Worker_Finished(row, worker);
        Workers[row] = {worker.Results.Over_Tolerance, worker.Results.Over_Tolerance_Count_Known,
                        worker.Results.Over_Tolerance_Count, worker.Results.Deviation_Max};
    }
    std::map<unsigned, cOver> Workers;
};

// On a question other than the default one no box opens: a row over the tolerance shows its
// deviation in red, in the lines mode with the count of its checks over it, and the overall
// deviation turns red after the run. The next run starts from the usual colours.
TEST_F(RunSearch, AnotherQuestionOverTheToleranceIsShownRedWithoutBoxes)
{
    Use_Workers(3);
    const cQuestion question{cPrecision::Double_53, {8, 16200000}};
    for (const cMode mode : {cMode::Lines, cMode::Intersections}) {
        SCOPED_TRACE(static_cast<int>(mode));
        cOver_Display form;
        ASSERT_TRUE(Run_Search(form, Session(), Test_Request(mode, question)));
        EXPECT_TRUE(Services.Messages().empty());
        unsigned over_rows = 0;
        for (unsigned row = 0; row < 3; ++row) {
            const cOver_Display::cOver& over = form.Workers.at(row);
            std::string expected = "Макс. погр.: " + Float_To_Str(over.Deviation);
            if (over.Over && mode == cMode::Lines) {
                ASSERT_TRUE(over.Count_Known);
                EXPECT_GT(over.Count, 0u);
                expected += " (сверх допуска: " + std::to_string(over.Count) + ")";
            }
            EXPECT_EQ(form.Row_Caption(Labels_Thread_Deviation, row), expected);
            EXPECT_EQ(form.Row_Text_Colour(Labels_Thread_Deviation, row),
                      over.Over ? clRed : clWindowText);
            EXPECT_EQ(over.Over, over.Deviation > 0.5L);
            over_rows += over.Over ? 1 : 0;
        }
        EXPECT_GT(over_rows, 0u);
        EXPECT_EQ(form.Text_Colour("Label_Deviation_Max"), clRed);
        // Red comes once, after the run's result.
        const std::vector<std::string> red = form.Writes_Starting("text:Label_Deviation_Max=");
        EXPECT_EQ(red, std::vector<std::string>{"text:Label_Deviation_Max=ff0000"});
        EXPECT_EQ(form.Writes[form.Writes.size() - 2], "text:Label_Deviation_Max=ff0000");

        // A question that stays within the tolerance on the same display: its reset takes the
        // red away again.
        form.Writes.clear();
        ASSERT_TRUE(Run_Search(
            form, Session(),
            Test_Request(cMode::Lines, cQuestion{cPrecision::Extended_64, {8, 16200000}})));
        EXPECT_EQ(form.Text_Colour("Label_Deviation_Max"), clWindowText);
        for (unsigned row = 0; row < 3; ++row) {
            EXPECT_EQ(form.Row_Text_Colour(Labels_Thread_Deviation, row), clWindowText);
        }
    }
}

TEST_F(RunSearch, AnInvalidGridStartsNothing)
{
    Use_Workers(1);
    Request = Test_Request(cMode::Lines, cQuestion{cPrecision::Extended_64, {60, 40000000}});
    EXPECT_THROW(Button_StartClick(Form, Session(), Request), std::invalid_argument);
    EXPECT_TRUE(Form.Writes.empty());
}

TEST(TicksToSeconds, TheDifferenceOverTheFrequencyInExtendedPrecision)
{
    const cSession session(1, 1000);
    EXPECT_EQ(session.Ticks_To_Seconds(100, 1000), 0xe.666666666666666p-4L); // 0.9 rounded once
    // A counter that wrapped between the two reads still gives the ticks in between.
    EXPECT_EQ(session.Ticks_To_Seconds(INT64_MAX, INT64_MIN), 0x8.3126e978d4fdf3bp-13L); // 0.001
}

TEST(DetectThreadCount, ProcessorsLessOneAtLeastOneAtMost128)
{
    cRecording_Services services;
    const std::pair<unsigned, uint32_t> cases[] = {{1, 1},   {2, 1},     {3, 2},
                                                   {15, 14}, {129, 128}, {300, 128}};
    for (const auto& [processors, workers] : cases) {
        services.Processors = processors;
        EXPECT_EQ(Detect_Thread_Count(), workers) << processors;
    }
}

} // namespace
