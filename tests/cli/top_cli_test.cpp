// The worst-T lists on the command line: --top, the JSON's lists, the CSV and its refusals.

#include "support/bad_input.h"
#include "support/child_process.h"
#include "support/json_schema.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using json = nlohmann::json;

// The process id in the name keeps test processes that run side by side out of each other's files.
// Within one process the same name gives the same path again, so the tests delete what they
// create.
std::string Temporary_Path(const std::string& name)
{
    return ::testing::TempDir() + "linedrift_" + std::to_string(getpid()) + "_" + name;
}

// Binary mode keeps the carriage returns that Csv_Rows checks for. A file that can't be opened
// reads as an empty string, so a missing CSV shows up as a wrong row count and not as an error
// here.
std::string Read_File(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Rows of the CSV (no field of these tables needs quotes), CRLF-terminated.
std::vector<std::vector<std::string>> Csv_Rows(const std::string& text)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    std::string line;
    // getline takes off the line feed only, so a CRLF line still ends in its carriage return,
    // which is checked and then dropped before the split.
    while (std::getline(lines, line)) {
        EXPECT_FALSE(line.empty() || line.back() != '\r');
        line.pop_back();
        std::vector<std::string> fields;
        std::istringstream parts(line);
        std::string field;
        while (std::getline(parts, field, ',')) {
            fields.push_back(field);
        }
        // Splitting "a,b," gives a and b and then stops, since getline sees nothing after the last
        // comma. The empty last field is added by hand, or the row would come out one shorter than
        // the header.
        if (!line.empty() && line.back() == ',') {
            fields.emplace_back();
        }
        rows.push_back(fields);
    }
    return rows;
}

// Reads the text under "exact" into a long double, so that comparisons don't go through the double
// in which the JSON library keeps its numbers.
long double Exact(const json& real)
{
    return std::strtold(real["exact"].get<std::string>().c_str(), nullptr);
}

// Each refusal must leave standard output empty and an existing file as it was, which shows that
// the arguments are checked before any work starts.
TEST(CliTop, OutOfRangeOrUnwritableIsBadInputBeforeAnyRun)
{
    std::vector<cBad_Input> tops;
    for (const char* top : {"0", "1001", "-3", "ten", ""}) {
        tops.push_back({{"lines", "--top", top}, "--top"});
    }
    Expect_Refused(tops);
    const std::string existing = Temporary_Path("existing.csv");
    // The temporary stream closes at the end of this statement, so "keep" is on disk before the
    // child process looks at the path.
    std::ofstream(existing) << "keep";
    const cChild_Result refused = Run_Cli_Process({"lines", "--csv", existing});
    EXPECT_EQ(refused.Exit_Code, 2);
    EXPECT_NE(refused.Err.find("--force"), std::string::npos);
    EXPECT_EQ(refused.Out, "");
    EXPECT_EQ(Read_File(existing), "keep");
    // The prefix of Temporary_Path sticks to "missing", which makes a directory that nobody has
    // created.
    const cChild_Result nowhere =
        Run_Cli_Process({"lines", "--csv", Temporary_Path("missing/dir/out.csv")});
    EXPECT_EQ(nowhere.Exit_Code, 2);
    EXPECT_EQ(nowhere.Out, "");
    // --force replaces it.
    const cChild_Result forced =
        Run_Cli_Process({"lines", "--workers", "2", "--csv", existing, "--force"});
    EXPECT_EQ(forced.Exit_Code, 0);
    // The sixteen characters are the start of the header. Finding them at offset 0 shows that the
    // old "keep" was replaced, not appended to.
    EXPECT_EQ(Read_File(existing).substr(0, 16), "run,rank,worker,");
    std::remove(existing.c_str());
}

TEST(CliTop, JsonListsAndCsvRoundTrip)
{
    const std::string path = Temporary_Path("lines.csv");
    // A file left over from an earlier run would make the command refuse --csv, because --force
    // isn't given here.
    std::remove(path.c_str());
    const cChild_Result result = Run_Cli_Process(
        {"lines", "--workers", "3", "--top", "4", "--runs", "2", "--json", "--csv", path});
    ASSERT_EQ(result.Exit_Code, 0) << result.Err;
    const json out = Parse_Valid_Json(result.Out);
    ASSERT_EQ(out["runs"].size(), 2u);
    const std::vector<std::vector<std::string>> rows = Csv_Rows(Read_File(path));
    // One header row, then four ranks for each of the two runs: nine rows.
    ASSERT_EQ(rows.size(), 1u + 2u * 4u);
    const std::vector<std::string>& header = rows[0];
    ASSERT_GE(header.size(), 9u);
    EXPECT_EQ(std::vector<std::string>(header.begin(), header.begin() + 10),
              (std::vector<std::string>{"run", "rank", "worker", "deviation", "x1", "y1", "x2",
                                        "y2", "k", "b"}));
    for (size_t r = 0; r < 2; ++r) {
        const json& run = out["runs"][r];
        EXPECT_EQ(run["partial"], false);
        const json& top = run["top"];
        ASSERT_EQ(top.size(), 4u);
        // The first is the run's record; the rest follow by falling deviation.
        EXPECT_EQ(top[0]["deviation"], run["overall"]["deviation"]);
        // Coordinates stand in the order x1, y1, x2, y2, so index 3 is y2.
        EXPECT_EQ(top[0]["coordinates"][0], run["overall"]["x1"]);
        EXPECT_EQ(top[0]["coordinates"][3], run["overall"]["y2"]);
        for (size_t i = 0; i < top.size(); ++i) {
            SCOPED_TRACE("rank " + std::to_string(i + 1));
            EXPECT_FALSE(top[i].contains("formula"));
            if (i > 0) {
                // Equal deviations may follow each other, hence "not greater" and not "less".
                EXPECT_LE(Exact(top[i]["deviation"]), Exact(top[i - 1]["deviation"]));
            }
            const json& truth = top[i]["truth"];
            // One check for each coordinate of the two points.
            EXPECT_EQ(truth["checks"].size(), 4u);
            // The CSV row of the same case: the same values, the truth's fields in order.
            const std::vector<std::string>& row = rows[1 + r * 4 + i];
            // The rows go run by run and by rank within a run, after the header: run 2, rank 3 has
            // r = 1 and i = 2 and stands at 1 + 4 + 2 = 7.
            ASSERT_EQ(row.size(), header.size());
            EXPECT_EQ(row[0], std::to_string(r + 1));
            EXPECT_EQ(row[1], std::to_string(i + 1));
            EXPECT_EQ(row[2], top[i]["worker"].dump()) << "the JSON names the CSV's worker";
            // Both sides are parsed before they are compared, so the CSV and the JSON may write
            // the same value differently.
            EXPECT_EQ(std::strtold(row[3].c_str(), nullptr), Exact(top[i]["deviation"]));
            for (size_t c = 0; c < 4; ++c) {
                EXPECT_EQ(std::strtold(row[4 + c].c_str(), nullptr),
                          Exact(top[i]["coordinates"][c]));
            }
            EXPECT_EQ(row[8], truth["k"]["rational"]);
            EXPECT_EQ(row[9], truth["b"]["rational"]);
            // Column 10 is the first one past the header names compared above. Like k and b, the
            // error is written as its exact fraction.
            EXPECT_EQ(row[10], truth["k_error"]["rational"]);
        }
        for (const json& worker : run["workers"]) {
            ASSERT_EQ(worker["top"].size(), 4u);
            EXPECT_EQ(worker["top"][0]["deviation"], worker["deviation"]);
            for (const json& entry : worker["top"]) {
                EXPECT_EQ(entry["worker"], worker["number"]);
            }
        }
        // The run's worst case is the worst of the worker its entry names.
        const json& named = run["workers"][top[0]["worker"].get<size_t>() - 1];
        // Worker numbers start at 1 and the array at 0, hence the subtraction above. It relies on
        // the workers being listed in the order of their numbers.
        EXPECT_EQ(named["deviation"], top[0]["deviation"]);
    }
    std::remove(path.c_str());
}

TEST(CliTop, DefaultListsHoldTheRecordAndTextShowsNoTable)
{
    const cChild_Result json_result = Run_Cli_Process({"lines", "--workers", "2", "--json"});
    ASSERT_EQ(json_result.Exit_Code, 0);
    // The run is copied out of the parsed document, which is a temporary and is gone after this
    // statement.
    const json run = Parse_Valid_Json(json_result.Out)["runs"][0];
    ASSERT_EQ(run["top"].size(), 1u);
    EXPECT_EQ(run["top"][0]["deviation"], run["overall"]["deviation"]);
    for (const json& worker : run["workers"]) {
        EXPECT_EQ(worker["top"].size(), 1u);
    }

    const cChild_Result plain = Run_Cli_Process({"lines", "--workers", "2"});
    EXPECT_EQ(plain.Out.find("Худшие случаи"), std::string::npos);
    const cChild_Result table = Run_Cli_Process({"lines", "--workers", "2", "--top", "3"});
    const size_t at = table.Out.find("Худшие случаи:\n");
    ASSERT_NE(at, std::string::npos);
    // The search starts at the heading, so a similar line printed before it can't pass for the
    // table's third rank.
    EXPECT_NE(table.Out.find("\n3 | ", at), std::string::npos);
}

// Pairs on a small grid: the formula, ten coordinates, the pair's truth, the same lists from
// both engines, and the CSV's columns for pairs.
TEST(CliTop, IntersectionsListsAgreeAcrossEngines)
{
    std::vector<json> tops;
    for (const char* engine : {"reference", "fast"}) {
        const std::string path = Temporary_Path(std::string("pairs_") + engine + ".csv");
        std::remove(path.c_str());
        const cChild_Result result = Run_Cli_Process(
            {"intersections", "--grid-values", "8", "--grid-step", "16200000", "--precision", "53",
             "--workers", "3", "--top", "6", "--engine", engine, "--json", "--csv", path});
        // Exit codes 0 and 1 are both accepted, as the lists have to be complete and equal in
        // either case.
        ASSERT_TRUE(result.Exit_Code == 0 || result.Exit_Code == 1) << result.Err;
        const json run = Parse_Valid_Json(result.Out)["runs"][0];
        const json& top = run["top"];
        ASSERT_EQ(top.size(), 6u);
        for (const json& entry : top) {
            EXPECT_TRUE(entry["formula"] == 1 || entry["formula"] == 2);
            EXPECT_EQ(entry["coordinates"].size(), 10u);
            for (const char* key : {"x", "y", "formula_1", "formula_2", "nearer_x", "nearer_y"}) {
                EXPECT_TRUE(entry["truth"].contains(key)) << key;
            }
        }
        // The list is copied because top refers into run, which ends with this pass, while the
        // comparison comes after both engines are done.
        tops.push_back(top);
        const std::vector<std::vector<std::string>> rows = Csv_Rows(Read_File(path));
        ASSERT_EQ(rows.size(), 7u);
        EXPECT_EQ(rows[0][4], "formula");
        EXPECT_EQ(rows[0][5], "x1_line1");
        // The formula takes column 4, so the ten coordinates fill columns 5 to 14 and the truth
        // begins at 15.
        EXPECT_EQ(rows[0][14], "y12");
        EXPECT_EQ(rows[0][15], "x");
        EXPECT_EQ(rows[1][4], top[0]["formula"].dump());
        std::remove(path.c_str());
    }
    // Whole lists are compared: order, worker numbers, deviations, coordinates and truths must all
    // match between the engines.
    EXPECT_EQ(tops[0], tops[1]);
}

} // namespace
