/*
 * Holds the program's JSON reports against their schema. Real runs supply a sampled, a cancelled
 * and a failed analysis, and a last test alters a valid report in many small ways and expects each
 * alteration to be refused. The failed run calls Run_Cli within the test process, because the
 * allocation failure is planted there; the other tests start a child process.
 */
#include "cli/run_cli.h"
#include "core/line.h"
#include "support/allocation/failing_new.h"
#include "support/child_process.h"
#include "support/json_schema.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace core;
using namespace cli;

// docs/linedrift-cli.schema.json: the outputs that the other command-line tests do not make,
// and the schema's strictness (a key or a value it does not describe is refused).

namespace {

using json = nlohmann::json;

const std::vector<std::string> Small_Intersections = {
    "intersections", "--workers", "2", "--grid-values", "8", "--grid-step", "3", "--json"};

// Takes its first list by value, so the shared constant is left unchanged.
std::vector<std::string> With(std::vector<std::string> arguments,
                              const std::vector<std::string>& more)
{
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

TEST(JsonSchema, SampledIntersectionsAnalysisMatches)
{
    const cChild_Result result =
        Run_Cli_Process(With(Small_Intersections, {"--analysis", "--sample", "50", "--top", "3"}));
    ASSERT_EQ(result.Exit_Code, 0) << result.Err;
    const json run = Parse_Valid_Json(result.Out)["runs"][0];
    EXPECT_EQ(run["analysis"]["sample"]["size"], 50);
    // The key must be present in a worker and hold null, since sampling is done for the run as a
    // whole.
    EXPECT_TRUE(run["workers"][0]["analysis"]["sample"].is_null()) << "the sample is the run's";
}

// A cancelled analysis: its counts are partial and it has no sample.
TEST(JsonSchema, CancelledAnalysisMatches)
{
    // Leaves the grid at its default size and takes the reference engine, as the run must still be
    // going when the signal arrives.
    cChild_Process child(
        {"intersections", "--engine", "reference", "--workers", "2", "--analysis", "--json"});
    // A SIGINT that came before the handler is installed would end the process by default, with no
    // report to check.
    ASSERT_TRUE(child.Wait_For_Interrupt_Handler(std::chrono::seconds(5)));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kill(child.Pid_Of(), SIGINT);
    const cChild_Result result = child.Finish(std::chrono::seconds(10));
    // 130 is the usual 128 + 2, 2 being the number of SIGINT.
    ASSERT_EQ(result.Exit_Code, 130) << result.Err;
    const json run = Parse_Valid_Json(result.Out)["runs"][0];
    EXPECT_TRUE(run["cancelled"]);
    EXPECT_TRUE(run["analysis"]["partial"]);
    EXPECT_TRUE(run["analysis"]["sample"].is_null());
}

// A worker that fails in an analysis run: the run is partial and the series ends after it.
TEST(JsonSchema, FailedWorkerInAnAnalysisMatches)
{
    const char* const argv[] = {"linedrift-cli", "lines", "--workers",   "2",
                                "--grid-values", "8",     "--grid-step", "3",
                                "--analysis",    "--json"};
    std::ostringstream out;
    std::ostringstream err;
    // Set immediately before the run, in the process that performs it. The size picks out the
    // allocation meant to fail.
    Fail_Next_Worker_Allocation(sizeof(cLine)); // one worker's first line record
    ASSERT_EQ(Run_Cli(static_cast<int>(std::size(argv)), argv, out, err), 1) << err.str();
    const json run = Parse_Valid_Json(out.str())["runs"][0];
    // Either worker may be the one that meets the failure, so the test asks only that exactly one
    // of the two has failed.
    EXPECT_NE(run["workers"][0]["failed"], run["workers"][1]["failed"]);
    EXPECT_TRUE(run["partial"]);
}

TEST(JsonSchema, RefusesWhatItDoesNotDescribe)
{
    // The analysis, the sample and two top entries are needed because the changes below reach into
    // each of them, up to top[1].
    const cChild_Result result =
        Run_Cli_Process(With(Small_Intersections, {"--analysis", "--sample", "20", "--top", "2"}));
    ASSERT_EQ(result.Exit_Code, 0) << result.Err;
    const json valid = json::parse(result.Out);
    // The unaltered report has to pass first; otherwise the refusals below would prove nothing
    // about the changes.
    ASSERT_EQ(Schema_Findings({valid.dump()})[0], "");

    struct cChange {
        const char* Name;
        std::function<void(json&)> Apply;
    };
    const std::vector<cChange> changes = {
        {"a key at the top", [](json& j) { j["extra"] = 1; }},
        {"a key in a run", [](json& j) { j["runs"][0]["extra"] = 1; }},
        {"a key in a worker", [](json& j) { j["runs"][0]["workers"][1]["extra"] = true; }},
        {"a key in a real", [](json& j) { j["runs"][0]["overall"]["deviation"]["extra"] = 1; }},
        {"a key in a truth", [](json& j) { j["runs"][0]["top"][0]["truth"]["extra"] = 1; }},
        {"a key in an error",
         [](json& j) { j["runs"][0]["top"][1]["truth"]["formula_2"]["y_error"]["extra"] = 1; }},
        {"a key in the tail", [](json& j) { j["runs"][0]["analysis"]["tail"]["extra"] = 1; }},
        {"a key in the sample", [](json& j) { j["runs"][0]["analysis"]["sample"]["extra"] = 1; }},
        {"a missing key", [](json& j) { j["runs"][0]["workers"][0].erase("failed"); }},
        {"a decimal exact value",
         [](json& j) { j["runs"][0]["overall"]["deviation"]["exact"] = "0.5"; }},
        {"a rational that is none",
         [](json& j) { j["runs"][0]["top"][0]["truth"]["x"]["rational"] = "1.5"; }},
        {"another precision", [](json& j) { j["precision"] = 32; }},
        {"a third formula", [](json& j) { j["runs"][0]["top"][0]["formula"] = 3; }},
        {"a line's coordinates in a pair entry",
         [](json& j) {
             json& coordinates = j["runs"][0]["top"][0]["coordinates"];
             // Cuts a pair's 10 coordinates down to the 4 that a line has.
             coordinates.erase(coordinates.begin() + 4, coordinates.end());
         }},
        {"a binade that is no number",
         [](json& j) { j["runs"][0]["analysis"]["tail"]["binades"]["top"] = 1; }},
        {"a negative count", [](json& j) { j["reports"] = -1; }},
    };
    std::vector<std::string> texts;
    for (const cChange& change : changes) {
        // Starts from a fresh copy each time, so one text carries one change and a refusal can be
        // traced to it.
        json changed = valid;
        change.Apply(changed);
        texts.push_back(changed.dump());
    }
    // All texts are checked in one call; finding i belongs to text i, and an empty finding means
    // the text was accepted.
    const std::vector<std::string> findings = Schema_Findings(texts);
    for (size_t i = 0; i < changes.size(); ++i) {
        EXPECT_NE(findings[i], "") << changes[i].Name << " is accepted";
    }
}

} // namespace
