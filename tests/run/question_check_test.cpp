/*
 * Checks what stands between a user's request and a run: typed texts become a question or a named
 * error, byte counts become text, and a run whose memory need exceeds what the process can get is
 * refused with a message. The reading and formatting tests are plain tables of input and expected
 * output. The refusal tests compute the need with Run_Memory_Need, install services that report
 * exactly that much or one byte less, and only then call Memory_Refusal, so they don't depend on
 * the machine's own memory.
 */
#include "platform/memory.h"
#include "platform/services.h"
#include "run/question_check.h"
#include "run/run_search.h"
#include "search/fast_intersections.h"

#include <gtest/gtest.h>
#include <variant>

using namespace search;
using namespace run;

namespace {

// Texts left at their defaults read as the default question; blanks around a number and a leading
// plus are accepted. The pairs near 2^31 sit on the upper limit: 100 × 21474836 = 2147483600 still
// fits, while one more per step would give 2147483700.
TEST(ReadQuestion, GoodTextsGiveTheirQuestion)
{
    const struct {
        cQuestion_Texts Texts;
        cQuestion Expected;
    } cases[] = {
        {{}, Default_Question},
        {{"53", "60", "2160000"}, {cPrecision::Double_53, {60, 2160000}}},
        {{"64", " 8 ", "+16200000"}, {cPrecision::Extended_64, {8, 16200000}}},
        {{"64", "2", "1073741824"}, {cPrecision::Extended_64, {2, 1073741824}}}, // N·D = 2^31
        {{"53", "100", "21474836"}, {cPrecision::Double_53, {100, 21474836}}},
        {{"64", "100", "2"}, {cPrecision::Extended_64, {100, 2}}},
    };
    for (const auto& c : cases) {
        const auto read = Read_Question(c.Texts);
        // Has to stop the test on failure, since std::get on the other alternative would throw.
        ASSERT_TRUE(std::holds_alternative<cQuestion>(read))
            << c.Texts.Values << " " << c.Texts.Step;
        EXPECT_EQ(std::get<cQuestion>(read), c.Expected);
        // What the reader accepts must also satisfy the grid's own rule, so the two limits can't
        // drift apart.
        EXPECT_TRUE(std::get<cQuestion>(read).Grid.Is_Valid());
    }
    EXPECT_TRUE(std::get<cQuestion>(Read_Question({})).Is_Default());
}

// The message quotes the text as typed. A well-formed integer of whatever length gets the range
// message, even at 30 digits, where a plain conversion would overflow; other text gets the "not a
// valid integer" one. The step's upper limit is 2^31 divided by the number of values, rounded
// down: for 60 values 35791394, as 60 × 35791395 = 2147483700 is past 2147483648. The values
// therefore have to be good before the step can be judged.
TEST(ReadQuestion, BadTextIsNamedWithItsField)
{
    const struct {
        cQuestion_Texts Texts;
        cQuestion_Field Field;
        const char* Message;
    } cases[] = {
        {{"32", "60", "2160000"}, cQuestion_Field::Precision, "'32' is neither 64 nor 53"},
        {{"", "60", "2160000"}, cQuestion_Field::Precision, "'' is neither 64 nor 53"},
        {{"53", "1", "2160000"}, cQuestion_Field::Values, "'1' is not within 2 to 100"},
        {{"53", "101", "2160000"}, cQuestion_Field::Values, "'101' is not within 2 to 100"},
        {{"64", "99999999999", "2"},
         cQuestion_Field::Values,
         "'99999999999' is not within 2 to 100"},
        {{"64", "123456789012345678901234567890", "2"},
         cQuestion_Field::Values,
         "'123456789012345678901234567890' is not within 2 to 100"},
        {{"64", "-0", "2"}, cQuestion_Field::Values, "'-0' is not within 2 to 100"},
        {{"64", "6 0", "2"}, cQuestion_Field::Values, "'6 0' is not a valid integer value"},
        {{"64", "+-6", "2"}, cQuestion_Field::Values, "'+-6' is not a valid integer value"},
        {{"64", "sixty", "2"}, cQuestion_Field::Values, "'sixty' is not a valid integer value"},
        {{"64", "", "2"}, cQuestion_Field::Values, "'' is not a valid integer value"},
        {{"64", "60", "1"},
         cQuestion_Field::Step,
         "'1' is not within 2 to 35791394 (60 values times the step may reach 2147483648)"},
        {{"64", "60", "-2160000"},
         cQuestion_Field::Step,
         "'-2160000' is not within 2 to 35791394 (60 values times the step may reach 2147483648)"},
        {{"64", "60", "35791395"},
         cQuestion_Field::Step,
         "'35791395' is not within 2 to 35791394 (60 values times the step may reach 2147483648)"},
        {{"64", "2", "1073741825"},
         cQuestion_Field::Step,
         "'1073741825' is not within 2 to 1073741824 (2 values times the step may reach "
         "2147483648)"},
        {{"64", "60", "2.16e6"}, cQuestion_Field::Step, "'2.16e6' is not a valid integer value"},
        // The first bad field is named, in the order precision, N, D.
        {{"80", "0", "0"}, cQuestion_Field::Precision, "'80' is neither 64 nor 53"},
        {{"64", "0", "0"}, cQuestion_Field::Values, "'0' is not within 2 to 100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Message);
        const auto read = Read_Question(c.Texts);
        ASSERT_TRUE(std::holds_alternative<cQuestion_Error>(read));
        EXPECT_EQ(std::get<cQuestion_Error>(read).Field, c.Field);
        EXPECT_EQ(std::get<cQuestion_Error>(read).Message, c.Message);
    }
}

// Units are decimal and a whole result drops its ".0". Rounding up keeps a need from being
// understated: 6400000001 bytes is a hair over 6.4 GB and reads 6.5 GB. The unit follows the byte
// count before rounding, so 999999999 gives 1000 MB and not 1 GB.
TEST(BytesText, RoundsUpToOneDecimal)
{
    const std::pair<uint64_t, const char*> cases[] = {
        {0, "0 MB"},
        {1, "0.1 MB"},
        {640000000, "640 MB"},
        {999999999, "1000 MB"},
        {1000000000, "1 GB"},
        {1500000000, "1.5 GB"},
        {6400000001, "6.5 GB"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(Bytes_Text(bytes), text) << bytes;
    }
}

// The tables of every worker of the run, each range as the run partitions it.
TEST(FastTablesBytes, SumsTheWorkersRanges)
{
    // 12 values don't divide evenly by 5: the shares of 25,920,000 brought down to the grid hold
    // 2, 2, 3, 2 and 3 values, so multiplying one worker's tables by five would not give the sum.
    const cGrid grid{12, 10800000};
    const float part_size_float = Part_Size_Float_For(grid, 5);
    uint64_t sum = 0;
    for (uint32_t d = 0; d < 5; ++d) {
        const cRange range = Partition(grid, d, 5, part_size_float);
        sum += Fast_Intersections_Bytes(grid, range.Begin, range.End);
    }
    // Keeps the equality below from passing as zero against zero.
    EXPECT_GT(sum, 0u);
    EXPECT_EQ(Fast_Tables_Bytes(grid, 5), sum);
    // A larger grid needs more.
    EXPECT_GT(Fast_Tables_Bytes({100, 1296000}, 14), Fast_Tables_Bytes({60, 2160000}, 14));
}

class MemoryRefusal : public ::testing::Test {
protected:
    // An empty `available` stands for a system that can't tell. Calling it again within a test
    // replaces the previous services.
    void Install(std::optional<uint64_t> available)
    {
        platform::cServices services;
        // Captured by value, because the function is called after Install has returned.
        services.Available_Memory = [available] { return available; };
        Scope.emplace(std::move(services));
    }
    // Holds the installed services for as long as the fixture lives, so they end with the test.
    std::optional<platform::cScoped_Services> Scope;
};

// A series of `mode` on `question` with `engine`, with the analysis and its sample when given.
cSeries_Request Request_For(const cQuestion& question, std::optional<cMode> mode,
                            cIntersection_Engine engine,
                            std::optional<uint64_t> sample = std::nullopt)
{
    cSeries_Request request;
    request.Question = question;
    request.Mode = mode;
    request.Engine = engine;
    // A sample of 0 still asks for the analysis; only an absent one leaves it out.
    if (sample) {
        request.Analysis.emplace();
        request.Analysis->Sample = *sample;
    }
    return request;
}

TEST_F(MemoryRefusal, ARunBeyondTheAvailableMemoryIsRefusedWithTheNeed)
{
    const cQuestion question{cPrecision::Extended_64, {100, 1296000}};
    const uint64_t needed =
        Run_Memory_Need(question, cMode::Intersections, cIntersection_Engine::Fast, 14, false)
            .Resident;
    EXPECT_GT(needed, Fast_Tables_Bytes(question.Grid, 14)) << "the tables and the workers";
    // One byte short is the tightest refusal. Both figures in the message go through Bytes_Text,
    // so they may well read the same.
    Install(needed - 1);
    const auto refusal =
        Memory_Refusal(Request_For(question, cMode::Intersections, cIntersection_Engine::Fast), 14);
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(*refusal, "a grid of 100 values needs about " + Bytes_Text(needed) +
                            " of memory with 14 workers, but only " + Bytes_Text(needed - 1) +
                            " is available to this process: ask with fewer grid values");

    // Without the fast engine's tables a run needs little.
    EXPECT_FALSE(
        Memory_Refusal(Request_For(question, cMode::Lines, cIntersection_Engine::Fast), 14));
    // The same grid, worker count and available memory as in the refused request; only the engine
    // differs, so the tables alone made the difference.
    EXPECT_FALSE(Memory_Refusal(
        Request_For(question, cMode::Intersections, cIntersection_Engine::Reference), 14));
    EXPECT_FALSE(
        Memory_Refusal(Request_For(question, std::nullopt, cIntersection_Engine::Fast), 14));
}

// The analysis's sample builds tables of its own after the sweep: with the reference engine
// they are the run's peak, and a larger sample needs more, up to a bound.
TEST_F(MemoryRefusal, TheSampleCounts)
{
    const cQuestion question{cPrecision::Extended_64, {60, 2160000}};
    const auto resident = [&](bool analysis, uint64_t sample) {
        return Run_Memory_Need(question, cMode::Intersections, cIntersection_Engine::Reference, 14,
                               analysis, sample)
            .Resident;
    };
    EXPECT_GT(resident(true, 1), 20 * resident(true, 0)) << "the sample's tables";
    // Unsigned subtraction: were the larger sample to need less, the difference would wrap to a
    // huge number and the check would fail as it should.
    EXPECT_LT(resident(true, 100'000'000) - resident(true, 0), uint64_t{500} * 1000 * 1000)
        << "the largest sample within 500 MB of the same run without one";
    EXPECT_EQ(resident(false, 100'000'000), resident(false, 0)) << "no analysis, no sample";
    EXPECT_LT(resident(true, 1'000'000), resident(true, 100'000'000));
    // 300 × 2^20 bytes over 100,000,000 samples is about 3 bytes each, too little for keeping
    // every sample.
    EXPECT_LT(resident(true, 100'000'000), resident(true, 1) + (uint64_t{300} << 20))
        << "the sample's memory does not grow with its size";
    // Exactly the need of the smaller sample: that request passes on equality, and the larger one
    // is refused only if the request's sample size reaches the estimate.
    Install(resident(true, 1'000'000));
    const auto with_sample = [&](uint64_t sample) {
        return Request_For(question, cMode::Intersections, cIntersection_Engine::Reference, sample);
    };
    EXPECT_FALSE(Memory_Refusal(with_sample(1'000'000), 14));
    EXPECT_TRUE(Memory_Refusal(with_sample(100'000'000), 14));
}

TEST_F(MemoryRefusal, ARunThatFitsOrAnUnknownMemoryPasses)
{
    const cQuestion question{cPrecision::Double_53, {10, 12960000}};
    const cSeries_Request request =
        Request_For(question, cMode::Intersections, cIntersection_Engine::Fast);
    // Available equal to needed is enough; only less is refused.
    Install(Run_Memory_Need(question, cMode::Intersections, cIntersection_Engine::Fast, 3, false)
                .Resident);
    EXPECT_FALSE(Memory_Refusal(request, 3));
    Install(std::nullopt);
    EXPECT_FALSE(Memory_Refusal(request, 3));
    // Zero is a known amount and refuses, unlike the unknown one above.
    Install(0);
    EXPECT_TRUE(Memory_Refusal(request, 3));
}

// Under an address-space limit every thread's stack and arena count too: many workers on a small
// grid need little memory and much address space.
TEST_F(MemoryRefusal, TheAddressSpaceLimitCountsEveryThread)
{
    const cQuestion question{cPrecision::Extended_64, {10, 12960000}};
    // Lines mode builds no fast tables even with the fast engine named, which leaves the threads
    // as the main cost.
    const cMemory_Need need =
        Run_Memory_Need(question, cMode::Lines, cIntersection_Engine::Fast, 128, false);
    EXPECT_GE(need.Address, need.Resident + 128 * platform::Thread_Stack_Bytes);
    platform::cServices services;
    // 2^40 bytes of memory rules out the other refusal, so the message can only come from the
    // address space, set one byte short.
    services.Available_Memory = [] { return std::optional<uint64_t>(uint64_t{1} << 40); };
    services.Available_Address_Space = [&] { return std::optional<uint64_t>(need.Address - 1); };
    Scope.emplace(std::move(services));
    const cSeries_Request request = Request_For(question, cMode::Lines, cIntersection_Engine::Fast);
    const auto refusal = Memory_Refusal(request, 128);
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(*refusal, "a grid of 10 values needs about " + Bytes_Text(need.Address) +
                            " of address space with 128 workers, but only " +
                            Bytes_Text(need.Address - 1) +
                            " is left under this process's limit (ulimit -v): ask with fewer "
                            "grid values or workers");
    // The limit is unchanged, but 120 fewer threads reserve their stacks, so the run fits. That is
    // why this message suggests fewer workers as well as fewer grid values.
    EXPECT_FALSE(Memory_Refusal(request, 8));
}

} // namespace
