/*
 * Checks how the exact truth about a computed line or pair of lines is turned into JSON, and how
 * that JSON is flattened into table columns. Small cases with answers that can be worked out by
 * hand go through the truth calculation first, then the JSON writer, and the result is compared
 * with literal values. The flattening takes the finished JSON as its input, so the order of the
 * keys there decides the order of the columns.
 */
#include "cli/truth_json.h"
#include "support/computed_case.h"

#include <gtest/gtest.h>

using namespace core;
using namespace search;
using namespace exact;
using namespace cli;

namespace {

using nlohmann::json;

// The line through (0, 0) and (1, 2160000) has k = 2160000 and b = 0. An error in ulps needs a
// nonzero exact value to measure against, so b and the checks of x1 and y1 get null, while k, x2
// and y2 get 0.0.
TEST(TruthJson, LineTruthWithNullUlpsWhereTheExactValueIsZero)
{
    const nlohmann::ordered_json truth =
        Line_Truth_Json(Line_Truth(Computed_Line<long double>(0, 0, 1, 2160000)));
    const json zero_error = {{"text", "0"}, {"rational", "0"}, {"ulps", nullptr}};
    const json exact_error = {{"text", "0"}, {"rational", "0"}, {"ulps", 0.0}};
    const json expected = {{"k", {{"text", "2160000"}, {"rational", "2160000"}}},
                           {"b", {{"text", "0"}, {"rational", "0"}}},
                           {"k_error", exact_error},
                           {"b_error", zero_error},
                           {"checks", {zero_error, zero_error, exact_error, exact_error}}};
    // Converting to plain json sorts the keys, so this comparison is blind to their order. The
    // loop below checks the order on the ordered original.
    EXPECT_EQ(json(truth), expected);
    std::vector<std::string> keys;
    for (const auto& item : truth.items()) {
        keys.push_back(item.key());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"k", "b", "k_error", "b_error", "checks"}));
}

// Here k = 1 / (8640000 - 127440000) = -1/118800000, and b = 127440000 + 127440000/118800000 =
// 127440000 + 59/55, which is 7009200059/55.
TEST(TruthJson, NudgedLineInDoubles)
{
    const json truth = Line_Truth_Json(
        Line_Truth(Computed_Line<double>(127440000, 127440000, 8640000, 127440001)));
    EXPECT_EQ(truth["k"],
              json({{"text", "-8.41750841750841750842e-09"}, {"rational", "-1/118800000"}}));
    EXPECT_EQ(truth["b"],
              json({{"text", "127440001.072727272727"}, {"rational", "7009200059/55"}}));
    // 320,625·2^-19 off X1, which lies in [2^26, 2^27): 320,625·2^7 ulps of 2^-26.
    EXPECT_EQ(truth["checks"][0], json({{"text", "0.6115436553955078125"},
                                        {"rational", "320625/524288"},
                                        {"ulps", 41040000.0}}));
}

TEST(TruthJson, PairTruthAndItsTableFields)
{
    // The lines are y = x and y = 4x + 1, which meet at x = y = -1/3.
    const cPair_Truth truth = Pair_Truth(Computed_Pair(Computed_Line<long double>(0, 0, 1, 1),
                                                       Computed_Line<long double>(0, 1, 1, 5)));
    // 110680464442257309696 is 3·2^65. With a 64-bit significand, numbers in [1/4, 1/2) are 2^-65
    // apart, so the nearest one to 1/3 is a third of an ulp off.
    const json shared = {{"text", "9.0350181040458702834e-21"},
                         {"rational", "1/110680464442257309696"},
                         {"ulps", 1.0 / 3.0}};
    const json expected = {{"x", {{"text", "-0.333333333333333333333"}, {"rational", "-1/3"}}},
                           {"y", {{"text", "-0.333333333333333333333"}, {"rational", "-1/3"}}},
                           {"formula_1", {{"x_error", shared}, {"y_error", shared}}},
                           {"formula_2", {{"x_error", shared}, {"y_error", shared}}},
                           {"nearer_x", 0},
                           {"nearer_y", 0}};
    const nlohmann::ordered_json pair_json = Pair_Truth_Json(truth);
    EXPECT_EQ(json(pair_json), expected);

    // Nested keys are joined with underscores. A value without ulps gives one column and an error
    // gives two, the second ending in _ulps: 2 + 4·2 + 2 = 12 columns.
    const std::vector<std::pair<std::string, std::string>> fields = Truth_Table_Fields(pair_json);
    std::vector<std::string> names;
    names.reserve(fields.size());
    for (const auto& field : fields) {
        names.push_back(field.first);
    }
    const std::vector<std::string> expected_names{"x",
                                                  "y",
                                                  "formula_1_x_error",
                                                  "formula_1_x_error_ulps",
                                                  "formula_1_y_error",
                                                  "formula_1_y_error_ulps",
                                                  "formula_2_x_error",
                                                  "formula_2_x_error_ulps",
                                                  "formula_2_y_error",
                                                  "formula_2_y_error_ulps",
                                                  "nearer_x",
                                                  "nearer_y"};
    EXPECT_EQ(names, expected_names);
    // The column carries the exact fraction, not the rounded decimal under "text".
    EXPECT_EQ(fields[0].second, "-1/3");
    EXPECT_EQ(fields[2].second, "1/110680464442257309696");
    // The ulps text has enough digits to read back as the very same double.
    EXPECT_EQ(std::stod(fields[3].second), 1.0 / 3.0);
    EXPECT_EQ(fields[10].second, "0");
}

// A null becomes an empty string and its column stays, so rows have the same width whichever exact
// values are zero. The unnamed entries of "checks" take their column names from the coordinates,
// in the order x1, y1, x2, y2.
TEST(TruthJson, LineTableFieldsLeaveNullUlpsEmpty)
{
    const auto fields =
        Truth_Table_Fields(Line_Truth_Json(Line_Truth(Computed_Line<double>(0, 0, 1, 2160000))));
    const std::vector<std::pair<std::string, std::string>> expected{
        {"k", "2160000"},  {"b", "0"},
        {"k_error", "0"},  {"k_error_ulps", "0.0"},
        {"b_error", "0"},  {"b_error_ulps", ""},
        {"check_x1", "0"}, {"check_x1_ulps", ""},
        {"check_y1", "0"}, {"check_y1_ulps", ""},
        {"check_x2", "0"}, {"check_x2_ulps", "0.0"},
        {"check_y2", "0"}, {"check_y2_ulps", "0.0"}};
    EXPECT_EQ(fields, expected);
}

} // namespace
