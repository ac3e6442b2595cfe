/*
 * Writes exact results as JSON and flattens such JSON into pairs of name and text for tables. The
 * two halves rely on each other: an object with a "rational" member counts as one value when
 * flattened, and the insertion order that ordered_json keeps becomes the order of the table's
 * fields.
 */
#include "cli/truth_json.h"

#include <array>

namespace cli {
using namespace exact;

namespace {

using cJson = nlohmann::ordered_json;
using cFields = std::vector<std::pair<std::string, std::string>>;

cJson Formula_Json(const cFormula_Truth& formula)
{
    return cJson{{"x_error", Error_Json(formula.X_Error)},
                 {"y_error", Error_Json(formula.Y_Error)}};
}

// "formula_1" and "x_error" give "formula_1_x_error". At the top level the parent is empty, and
// the key stands without a leading underscore.
std::string Joined(const std::string& parent, const std::string& key)
{
    return parent.empty() ? key : parent + "_" + key;
}

// Walks the JSON depth first and appends to `fields`, with `name` as the path so far. An error
// under "k_error" becomes two fields, "k_error" and "k_error_ulps".
void Add_Fields(const cJson& value, const std::string& name, cFields& fields)
{
    // Has to be tested before the general object case, which would split the value into separate
    // text and rational fields.
    if (value.is_object() && value.contains("rational")) {
        fields.emplace_back(name, value["rational"].get<std::string>());
        if (value.contains("ulps")) {
            // A null still adds a field, with empty text. Leaving it out would shift the later
            // cells of a table row.
            fields.emplace_back(name + "_ulps",
                                value["ulps"].is_null() ? "" : value["ulps"].dump());
        }
    } else if (value.is_object()) {
        for (const auto& [key, member] : value.items()) {
            Add_Fields(member, Joined(name, key), fields);
        }
    } else if (value.is_array()) {
        // The one array of a truth: the checks of X1, Y1, X2, Y2.
        static const std::array<const char*, 4> names{"check_x1", "check_y1", "check_x2",
                                                      "check_y2"};
        // The path so far is dropped in favour of these names, so the fields read "check_x1" and
        // not "checks_...". Entries past the fourth would be ignored.
        for (size_t i = 0; i < value.size() && i < names.size(); ++i) {
            Add_Fields(value[i], names[i], fields);
        }
    } else {
        fields.emplace_back(name, value.dump());
    }
}

} // namespace

cJson Rational_Json(const mpq_class& value)
{
    return cJson{{"text", Decimal_Text(value)}, {"rational", Rational_Text(value)}};
}

cJson Error_Json(const cError& error)
{
    // The "ulps" key is present even without a figure, as null, so each error flattens to the same
    // number of fields.
    return cJson{{"text", Decimal_Text(error.Absolute)},
                 {"rational", Rational_Text(error.Absolute)},
                 {"ulps", error.Ulps ? cJson(*error.Ulps) : cJson(nullptr)}};
}

cJson Line_Truth_Json(const cLine_Truth& truth)
{
    cJson checks = cJson::array();
    for (const cError& check : truth.Checks) {
        checks.push_back(Error_Json(check));
    }
    return cJson{{"k", Rational_Json(truth.K)},
                 {"b", Rational_Json(truth.B)},
                 {"k_error", Error_Json(truth.K_Error)},
                 {"b_error", Error_Json(truth.B_Error)},
                 {"checks", std::move(checks)}};
}

// The order of the keys here sets the order of the CSV's truth columns for pairs.
cJson Pair_Truth_Json(const cPair_Truth& truth)
{
    return cJson{{"x", Rational_Json(truth.X)},
                 {"y", Rational_Json(truth.Y)},
                 {"formula_1", Formula_Json(truth.Formula_1)},
                 {"formula_2", Formula_Json(truth.Formula_2)},
                 {"nearer_x", truth.Nearer_X},
                 {"nearer_y", truth.Nearer_Y}};
}

cFields Truth_Table_Fields(const cJson& truth)
{
    cFields fields;
    Add_Fields(truth, "", fields);
    return fields;
}

} // namespace cli
