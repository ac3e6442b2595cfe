// --measure on the command line: its refusals, the JSON's measure and exact rationals, the lists'
// formula and axis, the CSV's measure column and the text's measure line.
#include "support/bad_input.h"
#include "support/child_process.h"

#include <fstream>
#include <gmpxx.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unistd.h>

namespace {

using json = nlohmann::json;

// Runs the command line as a child process and checks that the chosen measure shows up
// consistently in its JSON, CSV and text. Rational turns the fraction text of a measured JSON
// value into a GMP number, so orderings and equalities between workers, run and list are tested
// without rounding. One test covers refused and accepted names; the other asks the same question
// twice per measure, first for JSON and CSV together, then for text.
mpq_class Rational(const json& measured)
{
    mpq_class value(measured["rational"].get<std::string>());
    // GMP does not reduce a fraction read from text, yet its comparisons expect the reduced form:
    // unreduced, 2/4 and 1/2 would count as different.
    value.canonicalize();
    return value;
}

TEST(CliMeasure, UnknownMeasureOrLinesWithAnErrorIsBadInput)
{
    // The second name differs from an accepted one by its capital letter alone. The third is
    // accepted with intersections in the next test, so here the mode makes it wrong.
    Expect_Refused({{{"intersections", "--measure", "error-3"}, "--measure: 'error-3'"},
                    {{"intersections", "--measure", "Deviation"}, "--measure: 'Deviation'"},
                    {{"lines", "--measure", "error-1"}, "--measure: 'error-1'"}});
    // The lines mode's own measure is accepted.
    EXPECT_EQ(Run_Cli_Process({"lines", "--measure", "deviation", "--runs", "0"}).Exit_Code, 0);
}

TEST(CliMeasure, JsonCsvAndTextNameTheMeasureAndItsExactValues)
{
    // The process id keeps test processes running at the same time from sharing one file.
    const std::string csv =
        ::testing::TempDir() + "linedrift_" + std::to_string(getpid()) + "_measure.csv";
    for (const char* measure : {"deviation", "error-1", "error-2"}) {
        SCOPED_TRACE(measure);
        std::remove(csv.c_str());
        const std::vector<std::string> question = {
            "intersections", "--grid-values", "6", "--grid-step",
            "21600000",      "--workers",     "3", "--measure",
            measure,         "--top",         "5"};
        // The question stays unchanged so that the text run at the end can ask it again without
        // the output options.
        std::vector<std::string> arguments = question;
        arguments.insert(arguments.end(), {"--json", "--csv", csv, "--force"});
        const cChild_Result result = Run_Cli_Process(arguments);
        ASSERT_EQ(result.Exit_Code, 0) << result.Err;
        const json out = json::parse(result.Out);
        EXPECT_EQ(out["measure"], measure);
        const json& run = out["runs"][0];
        const bool error = std::string(measure) != "deviation";

        // The run's worst is the largest worker's, exactly; each rational's nearest value is
        // its "exact".
        mpq_class largest(0);
        for (const json& worker : run["workers"]) {
            const mpq_class value = Rational(worker["deviation"]);
            if (value > largest) {
                largest = value;
            }
            EXPECT_EQ(worker["top"][0]["deviation"], worker["deviation"]);
        }
        // Without this, workers that all reported zero would satisfy the equality below with the
        // starting value.
        EXPECT_GT(largest, 0);
        EXPECT_EQ(Rational(run["overall"]["deviation"]), largest);
        EXPECT_EQ(run["top"][0]["deviation"], run["overall"]["deviation"]);
        if (!error) {
            // The deviation is a value of the run's precision: its rational is that value.
            const long double exact = std::strtold(
                run["overall"]["deviation"]["exact"].get<std::string>().c_str(), nullptr);
            // GMP takes a double exactly but has no constructor from long double, so the
            // comparison relies on the deviation fitting a double.
            EXPECT_EQ(largest, mpq_class(static_cast<double>(exact)));
        }
        const json& top = run["top"];
        ASSERT_EQ(top.size(), 5u);
        for (size_t i = 0; i < top.size(); ++i) {
            if (i > 0) {
                // Equal neighbours are allowed; a later entry may not be larger than the one
                // before it.
                EXPECT_LE(Rational(top[i]["deviation"]), Rational(top[i - 1]["deviation"]));
            }
            if (error) {
                EXPECT_EQ(top[i]["formula"], std::string(measure) == "error-1" ? 1 : 2);
                EXPECT_TRUE(top[i]["axis"] == "x" || top[i]["axis"] == "y") << top[i]["axis"];
            } else {
                EXPECT_FALSE(top[i].contains("axis"));
            }
        }

        std::ifstream in(csv, std::ios::binary);
        std::string header;
        std::getline(in, header);
        // getline drops the line feed and keeps the carriage return, so this also checks the CRLF
        // line ending.
        EXPECT_TRUE(header.ends_with(",measure\r")) << header;
        const std::string last_field = std::string(",") + measure + "\r";
        std::string row;
        size_t rows = 0;
        while (std::getline(in, row)) {
            EXPECT_TRUE(row.ends_with(last_field)) << row;
            ++rows;
        }
        EXPECT_EQ(rows, 5u);

        const cChild_Result text = Run_Cli_Process(question);
        ASSERT_EQ(text.Exit_Code, 0) << text.Err;
        const std::string named =
            error ? (std::string(measure) == "error-1" ? "Мера: Погрешность формулы 1\n"
                                                       : "Мера: Погрешность формулы 2\n")
                  : "Мера: Расхождение формул\n";
        EXPECT_NE(text.Out.find(named), std::string::npos) << text.Out;
    }
    std::remove(csv.c_str());
}

} // namespace
