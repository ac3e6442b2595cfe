#pragma once

#include "exact/truth.h"

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace cli {
using namespace exact;

// The JSON form of a truth. A rational value Q is {"text", "rational"}: its decimal text with 21
// significant digits and "p/q" in lowest terms. An error E is {"text", "rational", "ulps"}, the
// size in ulps a number, null where the exact value is 0.
nlohmann::ordered_json Rational_Json(const mpq_class& value);
nlohmann::ordered_json Error_Json(const cError& error);

// {"k": Q, "b": Q, "k_error": E, "b_error": E, "checks": [E, E, E, E]} (X1, Y1, X2, Y2).
nlohmann::ordered_json Line_Truth_Json(const cLine_Truth& truth);

// {"x": Q, "y": Q, "formula_1": {"x_error": E, "y_error": E}, "formula_2": {...},
// "nearer_x": 1|2|0, "nearer_y": 1|2|0}.
nlohmann::ordered_json Pair_Truth_Json(const cPair_Truth& truth);

// A truth's columns for a table, in its JSON's order: each value as its rational, an error also
// as its ulps (empty for null) in a column named after it with "_ulps"; the checks are named
// check_x1 ... check_y2, a nested key joins its parent's with "_" ("formula_1_x_error").
std::vector<std::pair<std::string, std::string>>
Truth_Table_Fields(const nlohmann::ordered_json& truth);

} // namespace cli
