// The sampled body: drawn from the pairs the reference sweep evaluates, in proportion per range,
// reproducible under a seed; measured by its job while the run polls it, and stopped by a cancel.

#include "core/compare_long_double.h"
#include "core/line.h"
#include "run/labels.h"
#include "run/run_sample.h"
#include "run/run_search.h"
#include "search/shared_state.h"
#include "support/recording_display.h"
#include "support/recording_services.h"
#include "support/test_request.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

using namespace core;
using namespace search;
using namespace run;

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
    for (const cLine_Point& line1 : lines) {
        for (const cLine_Point& line2 : lines) {
            const Real k1 = k_of(line1);
            const Real k2 = k_of(line2);
            if (Compare_Real<Real>(k1, k2, false) < 0 ||
                Compare_Real<Real>(k2, static_cast<Real>(0), false) < 0) {
                continue;
            }
            ++pairs[Key_Of({line1, line2})];
        }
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
        for (const auto& [key, count] : evaluated.back()) {
            all += count;
        }
    }
    ASSERT_GT(all, 0u);

    const uint64_t size = 20'000;
    const auto drawn = Draw_Pairs(question, ranges, size, 7);
    ASSERT_EQ(drawn.size(), ranges.size());
    uint64_t total_drawn = 0;
    for (size_t r = 0; r < ranges.size(); ++r) {
        uint64_t range_count = 0;
        for (const auto& [key, count] : evaluated[r]) {
            range_count += count;
        }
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
    const auto keys = [&](uint64_t seed) {
        std::vector<cPair_Key> all;
        for (const auto& range : Draw_Pairs(question, ranges, 500, seed)) {
            for (const cSampled_Pair& pair : range) {
                all.push_back(Key_Of(pair));
            }
        }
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
        for (const auto& [binade, n] : errors->Ulps) {
            count += n;
        }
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
                for (const cSampled_Pair& pair : range) {
                    keys.back().push_back(Key_Of(pair));
                }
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

// The sample of a run measured while its display goes on with its events, and what a cancel and
// a second Start do meanwhile.
class RunSample : public ::testing::Test {
protected:
    void SetUp() override
    {
        Request.Analysis = cAnalysis_Options{};
        Request.Analysis->Sample = 3000;
        Request.Analysis->Seed = 5;
    }
    bool Sampling() { return Form.Caption(Label_Time_Left.Name).rfind("Выборка: ", 0) == 0; }

    const cQuestion Small{cPrecision::Extended_64, {8, 16200000}};
    cRecording_Services Services;
    cSession Session{2, 1000};
    cSeries_Request Request = Test_Request(cMode::Intersections, Small);
    cRecording_Display Form;
};

// Keeps the moment the details arrive among the writes.
class cDetails_Display : public cRecording_Display {
public:
    void Run_Details_Ready(const cRun_Details&) override { Writes.push_back("details"); }
};

// After a run the series' labels come right after its time and tone, before the sample and the
// details, so Label_Time_Last never reads a run that Label_Time_Max does not count yet.
TEST_F(RunSample, SeriesLabelsComeBeforeTheSampleAndTheDetails)
{
    cDetails_Display form;
    // The tones played by the first event pump after Label_Time_Max was written.
    std::optional<unsigned> beeps_at_max;
    form.On_Process_Messages = [&] {
        if (!beeps_at_max && !form.Writes_Starting("Label_Time_Max=").empty()) {
            beeps_at_max = Services.Beeps.load();
        }
    };
    Request.Runs_Text = "1";
    Button_StartClick(form, Session, Request);
    const auto at = [&](const std::string& prefix) {
        const auto found = std::find_if(form.Writes.begin(), form.Writes.end(),
                                        [&](auto& w) { return w.rfind(prefix, 0) == 0; });
        EXPECT_NE(found, form.Writes.end()) << prefix;
        return found - form.Writes.begin();
    };
    EXPECT_LT(at("Label_Time_Last="), at("Label_Time_Max="));
    EXPECT_LT(at("Label_Time_Max="), at("Label_Time_Min="));
    EXPECT_LT(at("Label_Time_Min="), at("Label_Time_Count="));
    EXPECT_LT(at("Label_Time_Count="), at("Label_Time_Left=Выборка: "));
    EXPECT_LT(at("Label_Time_Left=Выборка: "), at("details"));
    EXPECT_EQ(beeps_at_max, 1u) << "the tone comes before the series' labels";
    ASSERT_EQ(form.Ends.size(), 1u);
    EXPECT_TRUE(Session.Last_Run_Details.Analysis->Sample.has_value());
}

TEST_F(RunSample, MeasuredWhileTheRunPollsItIsTheSynchronousSample)
{
    unsigned pumps_while_sampling = 0;
    Form.On_Process_Messages = [&] { pumps_while_sampling += Sampling() ? 1 : 0; };
    ASSERT_TRUE(Run_Search(Form, Session, Request));
    EXPECT_GE(pumps_while_sampling, 1u);
    EXPECT_EQ(Form.Caption(Label_Time_Left.Name), "") << "cleared at the run's end";

    std::vector<cSample_Range> ranges;
    const float part = Part_Size_Float_For(Small.Grid, 2);
    for (uint32_t d = 0; d < 2; ++d) {
        const cRange range = Partition(Small.Grid, d, 2, part);
        ranges.push_back({range.Begin, range.End});
    }
    const cSample expected = Sample_Pairs(Small, ranges, 3000, 5);
    ASSERT_TRUE(Session.Last_Run_Details.Analysis.has_value());
    ASSERT_TRUE(Session.Last_Run_Details.Analysis->Sample.has_value());
    const cSample& sample = *Session.Last_Run_Details.Analysis->Sample;
    EXPECT_EQ(sample.Size, 3000u);
    EXPECT_EQ(sample.Seed, 5u);
    const std::pair<const cFormula_Errors*, const cFormula_Errors*> formulas[] = {
        {&sample.Formula_1, &expected.Formula_1}, {&sample.Formula_2, &expected.Formula_2}};
    for (const auto& [got, want] : formulas) {
        EXPECT_EQ(got->Zero, want->Zero);
        EXPECT_EQ(got->Ulps, want->Ulps);
        EXPECT_EQ(got->Median, want->Median);
        EXPECT_EQ(got->Max, want->Max);
    }
    const std::pair<const cNearer*, const cNearer*> nearer[] = {
        {&sample.Nearer_X, &expected.Nearer_X}, {&sample.Nearer_Y, &expected.Nearer_Y}};
    for (const auto& [got, want] : nearer) {
        EXPECT_EQ(got->Formula_1, want->Formula_1);
        EXPECT_EQ(got->Formula_2, want->Formula_2);
        EXPECT_EQ(got->Tie, want->Tie);
    }
}

// A Start during the sample is refused with the usual box and leaves the rows alone; a cancel
// stops the sample: the run ends without one, its counts kept, and the series ends with it.
TEST_F(RunSample, StartIsRefusedAndCancelLeavesNoSample)
{
    Request.Analysis->Sample = 300'000; // long enough to be stopped, not waited for
    Request.Runs_Text = "3";
    unsigned sampling_pumps = 0;
    bool refused = false;
    std::string row_after_refusal;
    Form.On_Process_Messages = [&] {
        if (!Sampling()) {
            return;
        }
        if (++sampling_pumps == 1) {
            Button_StartClick(Form, Session, Request);
            refused = Services.Messages().size() == 1;
            row_after_refusal = Form.Row_Caption(Labels_Thread_Percent, 0);
        } else {
            Button_CancelClick(Session);
        }
    };
    Button_StartClick(Form, Session, Request);

    EXPECT_TRUE(refused);
    ASSERT_EQ(Services.Messages().size(), 1u);
    EXPECT_EQ(Services.Messages()[0].Text, "Отмена старта. Ещё есть незавершённые потоки.");
    EXPECT_EQ(row_after_refusal, "100%");
    EXPECT_GE(sampling_pumps, 2u);
    EXPECT_EQ(Form.Caption(Label_Time_Count.Name), "1");
    const cRun_Details& details = Session.Last_Run_Details;
    ASSERT_TRUE(details.Analysis.has_value());
    EXPECT_FALSE(details.Analysis->Sample.has_value());
    ASSERT_TRUE(details.Analysis->Tail.has_value());
    EXPECT_TRUE(details.Analysis->Tail->From.has_value());
    EXPECT_FALSE(details.Analysis->Partial) << "the sweep itself was whole";
    EXPECT_FALSE(Session.Run_In_Progress());

    // The next series samples again.
    Request.Analysis->Sample = 100;
    Form.On_Process_Messages = nullptr;
    Request.Runs_Text = "1";
    Button_StartClick(Form, Session, Request);
    ASSERT_TRUE(Session.Last_Run_Details.Analysis->Sample.has_value());
    EXPECT_EQ(Session.Last_Run_Details.Analysis->Sample->Size, 100u);
}

// Stopped while it measures, a job ends with no sample (a stop that went unseen would take the
// whole sample's time and give it).
TEST(SampleJob, StopEndsItWithNoSample)
{
    const cQuestion question{cPrecision::Extended_64, {8, 16200000}};
    const std::vector<cSample_Range> ranges = {{0, 64800000}, {64800000, 129600000}};
    cSample_Job job(question, ranges, 300'000, 1);
    while (job.Percent() < 1 && !job.Done()) {
        std::this_thread::yield();
    }
    job.Stop();
    EXPECT_FALSE(job.Take().has_value());
}

} // namespace
