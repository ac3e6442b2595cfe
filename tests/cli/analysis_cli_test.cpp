// linedrift-cli --analysis: its options, checked before any run, the JSON analysis and the
// figure written with --plot.

#include "support/bad_input.h"
#include "support/child_process.h"
#include "support/json_schema.h"
#include "support/scratch_folder.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A fresh folder of its own for each test.
struct cScratch : cScratch_Folder {
    cScratch() : cScratch_Folder("linedrift_analysis_cli") {}
};

// Each entry pairs a command line with a text expected in its refusal. The first four give an
// option that needs --analysis without it; the others give bad values, such as a tail of 0 or 21,
// just outside 1 to 20, or a figure path that cannot be used.
TEST(AnalysisCli, BadAnalysisOptionsExitTwoBeforeAnyRun)
{
    const cScratch scratch;
    const std::string existing = scratch.Path("existing.png");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // a child process starts.
    std::ofstream(existing) << "keep";
    Expect_Refused({
        {{"lines", "--tail", "3"}, "--tail needs --analysis"},
        {{"lines", "--sample", "10"}, "--sample needs --analysis"},
        {{"lines", "--seed", "7"}, "--seed needs --analysis"},
        {{"lines", "--plot", scratch.Path("a.png")}, "--plot needs --analysis"},
        {{"lines", "--analysis", "--tail", "0"}, "'0'"},
        {{"lines", "--analysis", "--tail", "21"}, "'21'"},
        {{"lines", "--analysis", "--tail", "x"}, "'x'"},
        {{"lines", "--analysis", "--sample", "100000001"}, "'100000001'"},
        {{"lines", "--analysis", "--sample", "-1"}, "'-1'"},
        {{"lines", "--analysis", "--seed", "1.5"}, "'1.5'"},
        {{"lines", "--analysis", "--plot", scratch.Path("a.bmp")}, "a.bmp"},
        {{"lines", "--analysis", "--plot", existing}, "exists"},
        {{"lines", "--analysis", "--plot", scratch.Path("none/a.png")}, "cannot be written"},
        {{"lines", "--analysis", "--plot", scratch.Folder.string() + "/"}, "png"},
        {{"lines", "--analysis=1"}, "'--analysis=1'"},
    });
    // The refusal of an existing figure must also leave its content as it was.
    std::ifstream kept(existing);
    std::string content;
    kept >> content;
    EXPECT_EQ(content, "keep");
}

// The run's histogram counts every check of the grid's 20^4 lines; each worker's heat map holds
// its own X1 columns, every row of Y1; the figure is written as asked.
TEST(AnalysisCli, LinesAnalysisJsonAndFigure)
{
    const cScratch scratch;
    const std::string figure = scratch.Path("lines.svg");
    const std::vector<std::string> grid = {"--grid-values", "20", "--grid-step", "6480000"};
    std::vector<std::string> arguments = {"lines",      "--workers", "3",   "--json",
                                          "--analysis", "--plot",    figure};
    arguments.insert(arguments.end(), grid.begin(), grid.end());
    const cChild_Result result = Run_Cli_Process(arguments);
    ASSERT_EQ(result.Exit_Code, 0) << result.Err;
    const auto json = Parse_Valid_Json(result.Out);
    const auto& run = json["runs"][0];
    const auto& analysis = run["analysis"];
    EXPECT_EQ(analysis["partial"], false);
    EXPECT_FALSE(analysis.contains("tail"));
    // Deviations of exactly 0 belong to no binade and are counted apart, so the total needs both.
    uint64_t total = analysis["histogram"]["zero"].get<uint64_t>();
    for (const auto& [key, count] : analysis["histogram"]["binades"].items()) {
        // Keys are binade numbers written as text; stoi throws on a key that does not begin with a
        // number.
        EXPECT_NO_THROW((void)std::stoi(key));
        total += count.get<uint64_t>();
    }
    // Four checks for each of 20^4 = 160000 lines make 640000.
    EXPECT_EQ(total, 4ull * 20 * 20 * 20 * 20);
    EXPECT_EQ(analysis["heat_map"]["x1"].size(), 20u);
    EXPECT_EQ(analysis["heat_map"]["worst"].size(), 20u);
    // A search by rfind from position 0 can match only at the start, so this asks for a text that
    // begins with 0x.
    EXPECT_EQ(analysis["heat_map"]["worst"][5][7]["exact"].get<std::string>().rfind("0x", 0), 0u);

    uint64_t workers_total = 0;
    size_t columns = 0;
    for (const auto& worker : run["workers"]) {
        const auto& own = worker["analysis"];
        columns += own["heat_map"]["x1"].size();
        // A worker's first heat map column must be the X1 value at which its own part begins.
        EXPECT_EQ(own["heat_map"]["x1"][0], worker["begin"]);
        workers_total += own["histogram"]["zero"].get<uint64_t>();
        for (const auto& [key, count] : own["histogram"]["binades"].items()) {
            workers_total += count.get<uint64_t>();
        }
    }
    // The workers' counts must add up to the run's, and their columns to the grid's 20, so a part
    // counted twice or left out shows here.
    EXPECT_EQ(workers_total, total);
    EXPECT_EQ(columns, 20u);

    std::ifstream svg(figure);
    const std::string text((std::istreambuf_iterator<char>(svg)), {});
    EXPECT_NE(text.find("<svg"), std::string::npos);

    // Again with --force over the figure; without it the run is refused.
    arguments.erase(arguments.begin() + 3); // --json
    EXPECT_EQ(Run_Cli_Process(arguments).Exit_Code, 2);
    arguments.push_back("--force");
    EXPECT_EQ(Run_Cli_Process(arguments).Exit_Code, 0);
}

// The intersections analysis of a small 53-bit grid that goes over the tolerance: both engines
// give the same tail, counts and heat maps; the tail holds every binade from its worst down.
TEST(AnalysisCli, IntersectionsAnalysisIsTheSameWithBothEngines)
{
    // Everything but the engine is common to both runs, so a difference between the reports can
    // come only from the engine. A tail of 5 and a sample of 0 are checked below.
    const std::vector<std::string> question = {"intersections",
                                               "--precision",
                                               "53",
                                               "--grid-values",
                                               "10",
                                               "--grid-step",
                                               "12960001",
                                               "--workers",
                                               "3",
                                               "--json",
                                               "--analysis",
                                               "--tail",
                                               "5",
                                               "--sample",
                                               "0"};
    nlohmann::json reports[2];
    for (int engine = 0; engine < 2; ++engine) {
        std::vector<std::string> arguments = question;
        arguments.push_back("--engine");
        arguments.push_back(engine == 0 ? "reference" : "fast");
        const cChild_Result result = Run_Cli_Process(arguments);
        // Exit code 1 is the expected result here: the run completes and reports deviations over
        // the tolerance.
        ASSERT_EQ(result.Exit_Code, 1) << "over the tolerance: " << result.Err;
        // Only the run is kept. The top of the report names the engine, which differs between the
        // two by design.
        reports[engine] = Parse_Valid_Json(result.Out)["runs"][0];
    }
    // Index 1 is the fast engine's run; index 0, the reference, is what it is compared with.
    const auto& run = reports[1];
    const auto& tail = run["analysis"]["tail"];
    const int from = tail["from"].get<int>();
    EXPECT_EQ(tail["to"].get<int>(), from - 5);
    // Both ends are included, so a tail of 5 below the worst binade holds 6 entries.
    EXPECT_EQ(tail["binades"].size(), 6u);
    // The tail starts at the binade of the worst deviation, which therefore cannot be empty.
    EXPECT_GT(tail["binades"][std::to_string(from)].get<uint64_t>(), 0u);
    EXPECT_EQ(run["analysis"]["sample"]["size"].get<uint64_t>(), 0u);
    // With no sampled pairs there is no median, and the report says null rather than 0.
    EXPECT_TRUE(run["analysis"]["sample"]["formula_1"]["median"].is_null());
    EXPECT_GT(run["over_tolerance"]["count"].get<uint64_t>(), 0u);
    EXPECT_EQ(run["analysis"], reports[0]["analysis"]);
    EXPECT_EQ(run["over_tolerance"], reports[0]["over_tolerance"]);
    for (size_t d = 0; d < run["workers"].size(); ++d) {
        EXPECT_EQ(run["workers"][d]["analysis"], reports[0]["workers"][d]["analysis"]) << d;
        // Each worker's tail starts at the run's worst binade, not at its own, so the same keys
        // mean the same range in every worker.
        EXPECT_EQ(run["workers"][d]["analysis"]["tail"]["from"], tail["from"]) << d;
    }
}

// Without --analysis the report has no analysis keys.
TEST(AnalysisCli, PlainRunHasNoAnalysis)
{
    // The grid and workers of the lines test above, with only the analysis options left out.
    const cChild_Result result = Run_Cli_Process(
        {"lines", "--workers", "3", "--json", "--grid-values", "20", "--grid-step", "6480000"});
    ASSERT_EQ(result.Exit_Code, 0);
    const auto json = Parse_Valid_Json(result.Out);
    EXPECT_FALSE(json["runs"][0].contains("analysis"));
    EXPECT_FALSE(json["runs"][0]["workers"][0].contains("analysis"));
}

} // namespace
