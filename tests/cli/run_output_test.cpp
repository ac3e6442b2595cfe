#include "cli/run_cli.h"
#include "platform/clock.h"
#include "platform/convert.h"
#include "platform/services.h"
#include "run/caption_store.h"
#include "run/labels.h"
#include "run/question_check.h"
#include "run/run_search.h"
#include "search/shared_state.h"
#include "support/allocation/failing_new.h"
#include "support/child_process.h"
#include "support/json_schema.h"
#include "support/quiet_services.h"
#include "support/same_bits.h"

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace search;
using namespace run;
using namespace cli;

namespace {

using nlohmann::json;

// One worker's values as the run left them, to compare with what linedrift-cli printed.
struct cExpected_Worker {
    uint32_t Begin = 0;
    uint32_t End = 0;
    uint32_t Discrete = 0;
    uint32_t Percent = 0;
    uint32_t Percent_Inner = 0;
    long double Deviation = 0.0L;
    std::vector<long double> Coordinates;
    bool Over = false;
    bool Count_Known = false;
    uint64_t Count = 0;
    std::string First;
};

// Keeps the captions and the finished workers of an in-process series; writes nothing anywhere.
class cExact_Display : public cCaption_Store {
public:
    void Run_Ended(const cRun_End& end) override { Overall = end.Overall; }
    void Worker_Finished(unsigned row, const cThread_Deviation_Lines& worker) override
    {
        Workers[row] = {worker.Settings.Begin,
                        worker.Settings.End,
                        worker.Settings.Discrete(),
                        worker.Progress.Percent.load(),
                        worker.Progress.Percent_Inner.load(),
                        worker.Results.Deviation_Max,
                        {worker.Results.Worst_Line.X1, worker.Results.Worst_Line.Y1,
                         worker.Results.Worst_Line.X2, worker.Results.Worst_Line.Y2},
                        worker.Results.Over_Tolerance,
                        worker.Results.Over_Tolerance_Count_Known,
                        worker.Results.Over_Tolerance_Count,
                        worker.Results.First_Error_Text};
    }

    std::map<unsigned, cExpected_Worker> Workers;
    cDeviation_Max_Global Overall;
};

// A lines run with two workers, made here with the same run control, for the exact values.
struct cReference_Run {
    std::map<unsigned, cExpected_Worker> Workers;
    cDeviation_Max_Global Overall;
    unsigned Reports = 0;
};

cReference_Run Lines_Run(const cQuestion& question, unsigned workers)
{
    std::atomic<unsigned> reports{0};
    platform::cServices services = Quiet_Services(workers + 1);
    services.Message_Box = [&reports](const std::string&, const std::string&) { ++reports; };
    const platform::cScoped_Services scope(std::move(services));
    const std::unique_ptr<cSession> session = Make_Session();
    cExact_Display display;
    cSeries_Request request;
    request.Mode = cMode::Lines;
    request.Question = question;
    Button_StartClick(display, *session, request);
    return cReference_Run{display.Workers, display.Overall, reports.load()};
}

// The grid of the two whole lines runs below. Under ThreadSanitizer they sweep a grid of the
// default extent with a fifth of its values, so that they stay quick there too.
#if defined(__SANITIZE_THREAD__)
constexpr cQuestion Whole_Run_Question{cPrecision::Extended_64, cGrid{12, 10800000}};
const std::vector<std::string> Whole_Run_Grid{"--grid-values", "12", "--grid-step", "10800000"};
#else
constexpr cQuestion Whole_Run_Question = Default_Question;
const std::vector<std::string> Whole_Run_Grid;
#endif

std::vector<std::string> With_Whole_Run_Grid(std::vector<std::string> arguments)
{
    arguments.insert(arguments.end(), Whole_Run_Grid.begin(), Whole_Run_Grid.end());
    return arguments;
}

const cReference_Run& Lines_Run_With_Two_Workers()
{
    static const cReference_Run run = Lines_Run(Whole_Run_Question, 2);
    return run;
}

// A JSON real: its exact text read back by strtold, checked against its display text.
long double Exact(const json& real)
{
    const std::string exact = real.at("exact");
    EXPECT_TRUE(exact.rfind("0x", 0) == 0 || exact.rfind("-0x", 0) == 0) << exact;
    char* end = nullptr;
    const long double value = std::strtold(exact.c_str(), &end);
    EXPECT_EQ(*end, '\0') << exact;
    EXPECT_EQ(real.at("text"), platform::Float_To_Str(value)) << exact;
    return value;
}

TEST(CliRun, LinesJsonCarriesTheRunsExactValues)
{
    const cChild_Result result =
        Run_Cli_Process(With_Whole_Run_Grid({"lines", "--workers", "2", "--json"}));
    const cReference_Run& expected = Lines_Run_With_Two_Workers();
    ASSERT_EQ(expected.Reports, 0u);
    EXPECT_EQ(result.Exit_Code, 0);
    EXPECT_EQ(result.Err, "");
    const json out = Parse_Valid_Json(result.Out);
    EXPECT_EQ(out["mode"], "lines");
    EXPECT_EQ(out["engine"], "fast");
    EXPECT_EQ(out["thread_count"], 2);
    EXPECT_EQ(out["reports"], 0);
    EXPECT_EQ(out["count"], 1);
    ASSERT_EQ(out["runs"].size(), 1u);
    const json& run = out["runs"][0];
    EXPECT_EQ(run["cancelled"], false);
    // The exact time with its fraction; the series' labels show whole seconds.
    const double seconds = run["seconds"];
    EXPECT_GT(seconds, 0.0);
    EXPECT_EQ(out["time_min"], std::floor(seconds));
    EXPECT_EQ(out["time_max"], std::floor(seconds));

    ASSERT_EQ(run["workers"].size(), 2u);
    long double worst = 0.0L;
    for (unsigned row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        const json& worker = run["workers"][row];
        const cExpected_Worker& want = expected.Workers.at(row);
        EXPECT_EQ(worker["number"], row + 1);
        EXPECT_EQ(worker["begin"], want.Begin);
        EXPECT_EQ(worker["end"], want.End);
        EXPECT_EQ(worker["discrete"], want.Discrete);
        EXPECT_EQ(worker["percent"], 100) << "done, as its row shows";
        EXPECT_EQ(worker["percent_inner"], want.Percent_Inner);
        EXPECT_GT(worker["seconds"].get<double>(), 0.0);
        EXPECT_LE(worker["seconds"].get<double>(), seconds);
        const long double deviation = Exact(worker["deviation"]);
        EXPECT_TRUE(Same_Bits(deviation, want.Deviation));
        ASSERT_EQ(worker["coordinates"].size(), 4u);
        for (unsigned i = 0; i < 4; ++i) {
            EXPECT_TRUE(Same_Bits(Exact(worker["coordinates"][i]), want.Coordinates[i])) << i;
        }
        worst = std::max(worst, deviation);
    }
    EXPECT_EQ(run["workers"][0]["begin"], 0);
    EXPECT_EQ(run["workers"][1]["end"], 129600000);

    const json& overall = run["overall"];
    const long double deviation = Exact(overall["deviation"]);
    EXPECT_GT(deviation, 0.0L);
    EXPECT_TRUE(Same_Bits(deviation, worst)) << "the overall record is the workers' worst";
    EXPECT_TRUE(Same_Bits(deviation, expected.Overall.Deviation));
    EXPECT_TRUE(Same_Bits(Exact(overall["x1"]), expected.Overall.X1));
    EXPECT_TRUE(Same_Bits(Exact(overall["y1"]), expected.Overall.Y1));
    EXPECT_TRUE(Same_Bits(Exact(overall["x2"]), expected.Overall.X2));
    EXPECT_TRUE(Same_Bits(Exact(overall["y2"]), expected.Overall.Y2));
}

std::vector<std::string> Split(const std::string& text, const std::string& separator)
{
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t at = text.find(separator); at != std::string::npos;
         at = text.find(separator, from)) {
        parts.push_back(text.substr(from, at - from));
        from = at + separator.size();
    }
    parts.push_back(text.substr(from));
    return parts;
}

std::string After(const std::string& text, const std::string& prefix)
{
    EXPECT_EQ(text.rfind(prefix, 0), 0u) << text;
    return text.rfind(prefix, 0) == 0 ? text.substr(prefix.size()) : std::string();
}

// Each run is printed when it completes: the panel's rows, the overall labels under their
// headings, the series' labels, a blank line.
TEST(CliRun, TextShowsEachRunInTheWindowsWords)
{
    const cChild_Result result =
        Run_Cli_Process(With_Whole_Run_Grid({"lines", "--workers", "2", "--runs", "2"}));
    EXPECT_EQ(result.Exit_Code, 0);
    EXPECT_EQ(result.Err, "");
    const std::vector<std::string> blocks = Split(result.Out, "\n\n");
    ASSERT_EQ(blocks.size(), 3u) << result.Out;
    EXPECT_EQ(blocks[2], "") << "the output ends with the second run's blank line";

    std::vector<std::vector<std::string>> runs;
    for (unsigned run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const std::vector<std::string> lines = Split(blocks[run], "\n");
        ASSERT_EQ(lines.size(), 2u + 5u + 4u) << blocks[run];
        std::vector<std::vector<std::string>> rows;
        for (unsigned row = 0; row < 2; ++row) {
            rows.push_back(Split(lines[row], " | "));
            ASSERT_EQ(rows[row].size(), 7u) << lines[row];
            EXPECT_EQ(rows[row][0], std::to_string(row + 1));
            EXPECT_EQ(rows[row][3], "100%");
            (void)After(rows[row][4], "Время работы, с: ");
        }
        const cGrid& grid = Whole_Run_Question.Grid;
        const std::string step = std::to_string(grid.Step);
        const std::string portions = std::to_string(grid.Values / 2);
        EXPECT_EQ(rows[0][1], "For: 0-->64800000 с шагом " + step);
        EXPECT_EQ(rows[1][1], "For: 64800000-->129600000 с шагом " + step);
        EXPECT_EQ(rows[0][2], "Числовая нагрузка (порций): 64800000 (" + portions + ")");
        EXPECT_EQ(rows[1][2], "Числовая нагрузка (порций): 64800000 (" + portions + ")");

        // The overall record is the row with the larger deviation, texts included.
        std::string deviation[2];
        for (unsigned row = 0; row < 2; ++row) {
            deviation[row] = After(rows[row][5], "Макс. погр.: ");
        }
        const unsigned worst = std::strtold(deviation[1].c_str(), nullptr) >
                                       std::strtold(deviation[0].c_str(), nullptr)
                                   ? 1
                                   : 0;
        std::vector<std::string> overall;
        for (unsigned i = 0; i < Overall_Labels.size(); ++i) {
            overall.push_back(After(lines[2 + i], std::string(Overall_Labels[i].Heading) + ": "));
        }
        EXPECT_EQ(overall[0], deviation[worst]);
        EXPECT_EQ(rows[worst][6], "X1: " + overall[1] + ", Y1: " + overall[2] +
                                      ", X2: " + overall[3] + ", Y2: " + overall[4]);

        const std::string last = After(lines[10], std::string(Label_Time_Last.Heading) + ": ");
        (void)After(lines[7], std::string(Label_Time_Min.Heading) + ": ");
        (void)After(lines[8], std::string(Label_Time_Max.Heading) + ": ");
        EXPECT_EQ(lines[9], std::string(Label_Time_Count.Heading) + ": " + std::to_string(run + 1));
        EXPECT_NO_THROW((void)platform::Str_To_Int(last));

        // Everything but the times is the same in both runs.
        std::vector<std::string> untimed;
        for (unsigned row = 0; row < 2; ++row) {
            for (unsigned column : {0u, 1u, 2u, 3u, 5u, 6u}) {
                untimed.push_back(rows[row][column]);
            }
        }
        untimed.insert(untimed.end(), overall.begin(), overall.end());
        runs.push_back(untimed);
    }
    EXPECT_EQ(runs[0], runs[1]);
}

// Ctrl-C, SIGTERM and SIGHUP act as the Cancel button: the run winds down, its results are
// printed, the series ends, the exit code is 128 + the signal's number. With no delay the signal
// usually comes before the first run has cleared Cancel_Flag, which must not lose it: the
// reference sweep would otherwise run for hours.
TEST(CliRun, SignalCancelsTheRunAndEndsTheSeries)
{
    const std::pair<int, int> cases[] = {{SIGINT, 0}, {SIGINT, 200}, {SIGTERM, 200}, {SIGHUP, 0}};
    for (const auto& [signal_number, delay_ms] : cases) {
        SCOPED_TRACE(std::to_string(signal_number) + " after " + std::to_string(delay_ms) + " ms");
        cChild_Process child(
            {"intersections", "--engine", "reference", "--workers", "2", "--runs", "3", "--json"});
        ASSERT_TRUE(child.Wait_For_Interrupt_Handler(std::chrono::seconds(5)));
        std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
        kill(child.Pid_Of(), signal_number);
        const cChild_Result result = child.Finish(std::chrono::seconds(10));
        EXPECT_EQ(result.Exit_Code, 128 + signal_number);
        EXPECT_EQ(result.Err, "");
        const json out = Parse_Valid_Json(result.Out);
        EXPECT_EQ(out["mode"], "intersections");
        EXPECT_EQ(out["engine"], "reference");
        ASSERT_EQ(out["runs"].size(), 1u) << "no run after the cancelled one";
        EXPECT_EQ(out["count"], 1);
        const json& run = out["runs"][0];
        EXPECT_EQ(run["cancelled"], true);
        EXPECT_EQ(out["time_min"], std::floor(run["seconds"].get<double>()));
        ASSERT_EQ(run["workers"].size(), 2u);
        long double worst = 0.0L;
        for (const json& worker : run["workers"]) {
            EXPECT_EQ(worker["coordinates"].size(), 10u);
            EXPECT_LT(worker["percent"], 100);
            worst = std::max(worst, Exact(worker["deviation"]));
        }
        EXPECT_TRUE(Same_Bits(Exact(run["overall"]["deviation"]), worst));
        // The intersections mode raises only the deviation of the overall record.
        for (const char* coordinate : {"x1", "y1", "x2", "y2"}) {
            EXPECT_EQ(run["overall"][coordinate]["exact"], "0x0p+0") << coordinate;
        }
    }
}

// The over-tolerance object of a worker or a run as the JSON gives it.
void Expect_Over_Tolerance(const json& over, bool is_over, std::optional<uint64_t> count,
                           const std::string& first)
{
    EXPECT_EQ(over.at("over"), is_over);
    if (count) {
        EXPECT_EQ(over.at("count"), *count);
    } else {
        EXPECT_TRUE(over.at("count").is_null());
    }
    if (first.empty()) {
        EXPECT_TRUE(over.at("first").is_null());
    } else {
        EXPECT_EQ(over.at("first"), first);
    }
}

// Another question on small grids: the JSON names it, every worker's range and step are of its
// grid, and the values are those of the same run made here.
TEST(CliRun, JsonOfAnotherQuestionCarriesItsGridAndExactValues)
{
    const struct {
        cQuestion Question;
        unsigned Workers;
    } cases[] = {
        {{cPrecision::Double_53, {10, 12960000}}, 3},
        {{cPrecision::Extended_64, {9, 1000003}}, 2},
        {{cPrecision::Double_53, {12, 178956970}}, 4}, // values near 2^31
    };
    for (const auto& c : cases) {
        const cGrid& grid = c.Question.Grid;
        SCOPED_TRACE(grid.Step);
        const cChild_Result result = Run_Cli_Process(
            {"lines", "--workers", std::to_string(c.Workers), "--json", "--precision",
             std::to_string(static_cast<int>(c.Question.Precision)), "--grid-values",
             std::to_string(grid.Values), "--grid-step", std::to_string(grid.Step)});
        const cReference_Run expected = Lines_Run(c.Question, c.Workers);
        const json out = Parse_Valid_Json(result.Out);
        EXPECT_EQ(out["precision"], static_cast<int>(c.Question.Precision));
        EXPECT_EQ(out["grid"], json({{"values", grid.Values}, {"step", grid.Step}}));
        ASSERT_EQ(out["runs"].size(), 1u);
        const json& run = out["runs"][0];
        ASSERT_EQ(run["workers"].size(), c.Workers);
        bool over = false;
        for (unsigned row = 0; row < c.Workers; ++row) {
            SCOPED_TRACE(row);
            const json& worker = run["workers"][row];
            const cExpected_Worker& want = expected.Workers.at(row);
            EXPECT_EQ(worker["discrete"], grid.Step);
            EXPECT_EQ(worker["begin"], want.Begin);
            EXPECT_EQ(worker["end"], want.End);
            EXPECT_TRUE(Same_Bits(Exact(worker["deviation"]), want.Deviation));
            for (unsigned i = 0; i < 4; ++i) {
                EXPECT_TRUE(Same_Bits(Exact(worker["coordinates"][i]), want.Coordinates[i])) << i;
            }
            Expect_Over_Tolerance(
                worker["over_tolerance"], want.Over,
                want.Count_Known ? std::optional<uint64_t>(want.Count) : std::nullopt, want.First);
            over = over || want.Over;
        }
        EXPECT_EQ(run["workers"][0]["begin"], 0);
        EXPECT_EQ(run["workers"][c.Workers - 1]["end"], grid.Extent());
        EXPECT_TRUE(Same_Bits(Exact(run["overall"]["deviation"]), expected.Overall.Deviation));
        EXPECT_EQ(run["over_tolerance"]["over"], over);
        EXPECT_EQ(result.Exit_Code, over ? 1 : 0) << result.Err;
    }
}

// On a question other than the default one no report is printed during the run: the run is
// summarised on stderr when it completes, and the exit code is 1 as for a report.
TEST(CliRun, AnotherQuestionOverTheToleranceIsSummarisedOnStderr)
{
    const std::vector<std::string> question = {"--precision", "53",       "--grid-values", "8",
                                               "--grid-step", "16200000", "--workers",     "3"};
    const auto arguments = [&](const char* mode, bool as_json) {
        std::vector<std::string> all = {mode};
        all.insert(all.end(), question.begin(), question.end());
        if (as_json) {
            all.push_back("--json");
        }
        return all;
    };

    const cChild_Result lines = Run_Cli_Process(arguments("lines", true));
    EXPECT_EQ(lines.Exit_Code, 1);
    const json run = Parse_Valid_Json(lines.Out)["runs"][0];
    const json& over = run["over_tolerance"];
    ASSERT_EQ(over["over"], true);
    uint64_t count = 0;
    std::string summary =
        "Over the tolerance of 0.5 in run 1: " + std::to_string(over["count"].get<uint64_t>()) +
        " checks; worst deviation " + run["overall"]["deviation"]["text"].get<std::string>() + "\n";
    json first = nullptr;
    for (const json& worker : run["workers"]) {
        const json& mine = worker["over_tolerance"];
        ASSERT_FALSE(mine["count"].is_null()) << "the lines mode counts every check";
        count += mine["count"].get<uint64_t>();
        EXPECT_EQ(mine["over"], mine["count"] != 0);
        EXPECT_EQ(mine["first"].is_null(), !mine["over"].get<bool>());
        if (first.is_null()) {
            first = mine["first"];
        }
        if (mine["over"] == true) {
            summary += "  worker " + std::to_string(worker["number"].get<int>()) + ": deviation " +
                       worker["deviation"]["text"].get<std::string>() + ", " +
                       std::to_string(mine["count"].get<uint64_t>()) + " checks over\n";
        }
    }
    EXPECT_EQ(over["count"], count);
    EXPECT_EQ(over["first"], first);
    summary += "First failing line:\n" + first.get<std::string>() + "\n";
    EXPECT_EQ(lines.Err, summary);

    // The text output shows the count in the rows, as the window does.
    const cChild_Result text = Run_Cli_Process(arguments("lines", false));
    EXPECT_EQ(text.Exit_Code, 1);
    EXPECT_EQ(text.Err, summary);
    EXPECT_NE(text.Out.find(" (сверх допуска: "), std::string::npos) << text.Out;

    // In the intersections mode only the over-tolerance state is known.
    const cChild_Result pairs = Run_Cli_Process(arguments("intersections", true));
    EXPECT_EQ(pairs.Exit_Code, 1);
    const json pairs_run = Parse_Valid_Json(pairs.Out)["runs"][0];
    Expect_Over_Tolerance(pairs_run["over_tolerance"], true, std::nullopt, "");
    EXPECT_EQ(pairs.Err.rfind("Over the tolerance of 0.5 in run 1; worst deviation ", 0), 0u)
        << pairs.Err;
    EXPECT_EQ(pairs.Err.find("First failing line"), std::string::npos);
}

// The memory check comes before any worker starts; the process's memory is a service, so this
// runs the command line in this process with a small one.
TEST(CliRun, IntersectionsWhoseTablesDoNotFitAreRefused)
{
    platform::cServices services;
    // Room for the workers, not for the fast engine's tables.
    services.Available_Memory = [] { return std::optional<uint64_t>(100'000'000); };
    const platform::cScoped_Services scope(std::move(services));
    for (const char* engine : {"fast", "reference"}) {
        SCOPED_TRACE(engine);
        const char* argv[] = {"linedrift-cli", "intersections", "--grid-values", "100",
                              "--grid-step",   "1296000",       "--workers",     "14",
                              "--engine",      engine,          "--runs",        "0",
                              "--json"};
        std::ostringstream out;
        std::ostringstream err;
        const int exit_code = Run_Cli(static_cast<int>(std::size(argv)), argv, out, err);
        if (std::string(engine) == "fast") {
            EXPECT_EQ(exit_code, 2);
            EXPECT_EQ(out.str(), "") << "no run";
            EXPECT_EQ(err.str(),
                      "linedrift-cli: a grid of 100 values needs about " +
                          Bytes_Text(Run_Memory_Need({cPrecision::Extended_64, {100, 1296000}},
                                                     cMode::Intersections,
                                                     cIntersection_Engine::Fast, 14, false)
                                         .Resident) +
                          " of memory with 14 workers, but only 100 MB is available to this "
                          "process: ask with fewer grid values\n");
        } else {
            // The reference engine builds no tables.
            EXPECT_EQ(exit_code, 0) << err.str();
            EXPECT_EQ(Parse_Valid_Json(out.str())["grid"]["values"], 100);
        }
    }
}

// Results that cannot be written are an error, never a silent success: a message on stderr
// and exit 74, which wins over the exit code of a signal.
TEST(CliRun, FailedWriteOfTheResultsIsAnError)
{
    struct cCase {
        std::vector<std::string> Arguments;
        cStdout Stdout;
        int Signal; // sent once the handler is in place; 0: none
        std::string Reason;
    };
    const std::vector<std::string> cancelled_text = {
        "intersections", "--engine", "reference", "--workers", "2", "--runs", "3"};
    const cCase cases[] = {
        {{"lines", "--runs", "0", "--json"}, cStdout::Full, 0, "No space left on device"},
        {{"lines", "--runs", "0", "--json"}, cStdout::Closed, 0, "Bad file descriptor"},
        {{"--help"}, cStdout::Full, 0, "No space left on device"},
        {cancelled_text, cStdout::Full, SIGINT, "No space left on device"},
    };
    for (const cCase& c : cases) {
        SCOPED_TRACE(c.Arguments[0] + (c.Stdout == cStdout::Full ? " >/dev/full" : " >&-"));
        cChild_Process child(c.Arguments, c.Stdout);
        if (c.Signal != 0) {
            ASSERT_TRUE(child.Wait_For_Interrupt_Handler(std::chrono::seconds(5)));
            kill(child.Pid_Of(), c.Signal);
        }
        const cChild_Result result = child.Finish(std::chrono::seconds(10));
        EXPECT_EQ(result.Exit_Code, 74);
        EXPECT_EQ(result.Err,
                  "linedrift-cli: cannot write the results to standard output: " + c.Reason + "\n");
    }
}

// Writes what it is given and raises a signal at the first write, as if it came just then.
class cSignal_At_First_Write : public std::stringbuf {
public:
    explicit cSignal_At_First_Write(int signal_number) : Signal(signal_number) {}

protected:
    std::streamsize xsputn(const char* text, std::streamsize count) override
    {
        if (!Raised) {
            Raised = true;
            std::raise(Signal);
        }
        return std::stringbuf::xsputn(text, count);
    }

private:
    int Signal;
    bool Raised = false;
};

// A signal that comes while the last run's results are printed took nothing from the series:
// the results are whole and the exit code is that of a complete series.
TEST(CliRun, SignalAfterTheLastRunLeavesTheExitCode)
{
    cSignal_At_First_Write buffer(SIGTERM);
    std::ostream out(&buffer);
    std::ostringstream err;
    const char* const argv[] = {"linedrift-cli", "lines", "--workers", "2"};
    EXPECT_EQ(Run_Cli(4, argv, out, err), 0);
    EXPECT_EQ(err.str().find("linedrift-cli"), std::string::npos) << err.str();
    const std::vector<std::string> blocks = Split(buffer.str(), "\n\n");
    ASSERT_EQ(blocks.size(), 2u) << buffer.str();
    EXPECT_NE(blocks[0].find("2 | For: 64800000-->129600000"), std::string::npos) << blocks[0];
}

// A worker that fails is marked in the JSON and makes the exit code 1; its report is on stderr,
// and the series stops after that run.
TEST(CliRun, FailedWorkerIsMarkedAndExitsOne)
{
    const char* const argv[] = {"linedrift-cli", "lines", "--workers", "2",
                                "--runs",        "2",     "--json"};
    std::ostringstream out;
    std::ostringstream err;
    Fail_Next_Worker_Allocation(sizeof(cLine)); // one worker's first line record
    const int exit_code = Run_Cli(7, argv, out, err);
    EXPECT_EQ(exit_code, 1);
    EXPECT_NE(err.str().find("std::bad_alloc"), std::string::npos) << err.str();
    const json report = Parse_Valid_Json(out.str());
    ASSERT_EQ(report["runs"].size(), 1u) << "no run after the one with the failure";
    const json& workers = report["runs"][0]["workers"];
    ASSERT_EQ(workers.size(), 2u);
    EXPECT_NE(workers[0]["failed"], workers[1]["failed"]);
    // The failed worker stopped before its first line; the other found the run's worst.
    const json& failed = workers[0]["failed"] ? workers[0] : workers[1];
    const json& whole = workers[0]["failed"] ? workers[1] : workers[0];
    EXPECT_EQ(failed["deviation"]["text"], "0");
    EXPECT_EQ(report["runs"][0]["overall"]["deviation"], whole["deviation"]);
    EXPECT_EQ(report["runs"][0]["failed"], (json{{"what", "worker"}, {"why", "std::bad_alloc"}}));
}

// A failed allocation after the sweep loses neither the run nor what its workers found: the
// sample's failure is marked on the run, said on stderr, and the exit code is 1.
TEST(CliRun, FailedSampleKeepsTheSweepAndIsMarked)
{
    constexpr uint64_t sample = 12'347; // one range: its errors are kept in lists of this size
    const std::string sample_text = std::to_string(sample);
    const char* const argv[] = {"linedrift-cli",
                                "intersections",
                                "--grid-values",
                                "6",
                                "--grid-step",
                                "21600000",
                                "--workers",
                                "1",
                                "--analysis",
                                "--sample",
                                sample_text.c_str(),
                                "--runs",
                                "2",
                                "--json"};
    std::ostringstream out;
    std::ostringstream err;
    Fail_Next_Worker_Allocation(sample * sizeof(double));
    const int exit_code = Run_Cli(static_cast<int>(std::size(argv)), argv, out, err);
    EXPECT_EQ(exit_code, 1);
    EXPECT_NE(err.str().find("the run's sample failed: std::bad_alloc"), std::string::npos)
        << err.str();
    const json report = json::parse(out.str());
    ASSERT_EQ(report["runs"].size(), 1u) << "the series ends with the failed run";
    const json& run = report["runs"][0];
    EXPECT_EQ(run["failed"], (json{{"what", "sample"}, {"why", "std::bad_alloc"}}));
    ASSERT_EQ(run["workers"].size(), 1u);
    EXPECT_EQ(run["workers"][0]["failed"], false);
    EXPECT_EQ(run["overall"]["deviation"], run["workers"][0]["deviation"]);
    EXPECT_NE(run["overall"]["deviation"]["text"], "0");
    EXPECT_TRUE(run["analysis"]["sample"].is_null());
    EXPECT_FALSE(run["analysis"]["tail"].is_null()) << "the sweep's analysis is kept";
}

} // namespace
