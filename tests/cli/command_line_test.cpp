/*
 * Runs linedrift-cli as a child process and checks what its command line promises to users and
 * scripts. Refused input is named on the error stream and followed by the usage, while help and
 * version go to standard output and leave the error stream empty. Number options are checked from
 * their spelling through to the values in the JSON report. Each run is a process of its own, so no
 * state passes from one case to the next.
 */
#include "support/bad_input.h"
#include "support/child_process.h"
#include "support/json_schema.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

// Without a line break find returns npos, and substr then takes the whole text.
std::string First_Line(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

TEST(CommandLine, BadInputNamesTheTextPrintsUsageAndRunsNothing)
{
    // Each entry pairs the arguments with a text the refusal must contain, mostly the value in
    // quotes exactly as typed, spaces included. Several values lie one step outside a limit: 129
    // workers against 128, 2147483648 against the largest 32-bit signed number, and
    // 18446744073709551616 against 2^64 - 1. In "- 3" the space stands between sign and digit,
    // where the grammar allows none. The last entries repeat an option: --csv=b counts together
    // with the two-word form, and the values are listed in the order given.
    const std::vector<cBad_Input> cases = {
        {{}, "MODE"},
        {{"circles"}, "'circles'"},
        {{"Lines"}, "'Lines'"},
        {{"lines", "--bogus"}, "--bogus"},
        {{"lines", "extra"}, "extra"},
        {{"lines", "--runs"}, "--runs"},
        {{"lines", "--runs", "abc"}, "'abc'"},
        {{"lines", "--runs", "1.5"}, "'1.5'"},
        {{"lines", "--runs", "2147483648"}, "'2147483648'"},
        {{"lines", "--runs", ""}, "''"},
        {{"lines", "--workers", "x4"}, "'x4'"},
        {{"lines", "--workers", "0"}, "'0'"},
        {{"lines", "--workers=-3"}, "'-3'"},
        {{"lines", "--workers", "129"}, "'129'"},
        {{"intersections", "--engine", "turbo"}, "'turbo'"},
        {{"lines", "--json=1"}, "'--json=1'"},
        {{"lines", "--precision", "32"}, "--precision: '32'"},
        {{"lines", "--precision", "double"}, "--precision: 'double'"},
        {{"lines", "--grid-values", "1"}, "--grid-values: '1'"},
        {{"lines", "--grid-values", "101"}, "--grid-values: '101'"},
        {{"lines", "--grid-values", "ten"}, "--grid-values: 'ten'"},
        {{"lines", "--grid-step", "1"}, "--grid-step: '1'"},
        {{"lines", "--grid-step", "2.5"}, "--grid-step: '2.5'"},
        {{"lines", "--grid-values", "50", "--grid-step", "50000000"}, "--grid-step: '50000000'"},
        {{"lines", "--workers", "+"}, "--workers: '+'"},
        {{"lines", "--top", "- 3"}, "--top: '- 3'"},
        {{"lines", "--analysis", "--tail", " 21"}, "--tail: ' 21' is not within 1 to 20"},
        {{"lines", "--analysis", "--sample", "1e3"}, "--sample: '1e3'"},
        {{"lines", "--analysis", "--seed", "18446744073709551616"},
         "--seed: '18446744073709551616' is not within 0 to 18446744073709551615"},
        {{"lines", "--analysis", "--seed", "-1"}, "--seed: '-1' is not within 0"},
        {{"lines", "--runs", "2", "--runs", "3"}, "--runs is given 2 times: '2' and '3'"},
        {{"lines", "--csv", "a", "--csv=b", "--csv", "c"},
         "--csv is given 3 times: 'a', 'b' and 'c'"},
    };
    Expect_Refused(cases, [](const cChild_Result& result) {
        const std::string error = First_Line(result.Err);
        EXPECT_EQ(error.rfind("linedrift-cli: ", 0), 0u) << error;
        // The line break is part of the searched text, so the usage must begin on a line of its
        // own.
        EXPECT_NE(result.Err.find("\nUsage: linedrift-cli [OPTIONS] MODE"), std::string::npos)
            << "the usage follows the error line directly";
    });
}

TEST(CommandLine, HelpPrintsUsageOnStdout)
{
    // The second command line also names a mode: help must win over starting a run.
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"--help"}, {"lines", "-h"}}) {
        const cChild_Result result = Run_Cli_Process(arguments);
        EXPECT_EQ(result.Exit_Code, 0);
        EXPECT_EQ(result.Err, "");
        EXPECT_NE(result.Out.find("Usage: linedrift-cli [OPTIONS] MODE"), std::string::npos);
        for (const char* option : {"--runs", "--workers", "--engine", "--precision",
                                   "--grid-values", "--grid-step", "--tone", "--json"}) {
            EXPECT_NE(result.Out.find(option), std::string::npos) << option;
        }
    }
}

// Every number option reads the one grammar: optional spaces, an optional sign, digits; each
// value reaches the run (the seed up to 2^64 - 1).
TEST(CommandLine, NumbersFollowOneGrammar)
{
    // Spaces and plus signs are spread over the options on purpose; each value is then looked for
    // in the report, so an option that was accepted but ignored would fail as well.
    const cChild_Result result =
        Run_Cli_Process({"intersections", "--grid-values", "4", "--grid-step", "2", "--analysis",
                         "--sample", "+3", "--seed", " +18446744073709551615", "--tail", " 2",
                         "--top", "+2", "--workers", " 3 ", "--runs", " +1", "--json"});
    ASSERT_EQ(result.Exit_Code, 0) << result.Err;
    const auto out = Parse_Valid_Json(result.Out);
    EXPECT_EQ(out["thread_count"], 3);
    ASSERT_EQ(out["runs"].size(), 1u);
    const auto& run = out["runs"][0];
    EXPECT_EQ(run["top"].size(), 2u);
    EXPECT_EQ(run["analysis"]["sample"]["size"], 3);
    // 2^64 - 1 has no exact double, so a seed that passed through floating point on its way would
    // come back changed.
    EXPECT_EQ(run["analysis"]["sample"]["seed"], UINT64_MAX);
    const auto& tail = run["analysis"]["tail"];
    // The tail option sets the distance between the two ends: 2 gives three binades.
    EXPECT_EQ(tail["from"].get<int>() - tail["to"].get<int>(), 2);
}

// What help2man and scripts read: one line, the program and the project's version, whatever else
// is on the command line.
TEST(CommandLine, VersionPrintsOneLineOnStdout)
{
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"--version"}, {"lines", "--version"}}) {
        const cChild_Result result = Run_Cli_Process(arguments);
        EXPECT_EQ(result.Exit_Code, 0);
        EXPECT_EQ(result.Err, "");
        // The literals are joined at compile time, so LINEDRIFT_VERSION must be a string literal.
        // Comparing the whole output rules out any further line.
        EXPECT_EQ(result.Out, "linedrift-cli " LINEDRIFT_VERSION "\n");
    }
}

// The edit box's rule: a number of runs of 0 or less starts nothing, which is no error.
TEST(CommandLine, NoRunForZeroOrNegativeRuns)
{
    // The third value checks that surrounding spaces are accepted for a zero as well.
    for (const char* runs : {"0", "-2", " 0 "}) {
        SCOPED_TRACE(runs);
        const cChild_Result result =
            Run_Cli_Process({"intersections", "--runs", runs, "--workers", "3", "--json"});
        EXPECT_EQ(result.Exit_Code, 0);
        EXPECT_EQ(result.Err, "");
        const auto json = Parse_Valid_Json(result.Out);
        // The report is still complete: it gives the chosen mode and workers, and the defaults for
        // engine, precision and grid.
        EXPECT_EQ(json["mode"], "intersections");
        EXPECT_EQ(json["engine"], "fast");
        EXPECT_EQ(json["thread_count"], 3);
        EXPECT_EQ(json["precision"], 64);
        EXPECT_EQ(json["grid"], nlohmann::json({{"values", 60}, {"step", 2160000}}));
        EXPECT_TRUE(json["runs"].empty());
        // With no run there is nothing to take a minimum, maximum or count from, so these are
        // null, while the number of reports is a plain 0.
        EXPECT_TRUE(json["time_min"].is_null());
        EXPECT_TRUE(json["time_max"].is_null());
        EXPECT_TRUE(json["count"].is_null());
        EXPECT_EQ(json["reports"], 0);
    }
}

} // namespace
