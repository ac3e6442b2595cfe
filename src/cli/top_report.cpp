/*
 * Presents a run's worst cases as JSON, as CSV columns and rows, and as a text table. Each form
 * takes the cases in the order given; the CSV and the table number them from 1 by position. For
 * the CSV, a case's truth is first made into JSON and then flattened by Truth_Table_Fields. The
 * column names come from a sample truth sent down the same path, which keeps headings and cells in
 * step.
 */
#include "cli/top_report.h"

#include "cli/json_report.h"
#include "cli/truth_json.h"
#include "exact/rational.h"
#include "platform/convert.h"
#include "platform/language.h"

namespace cli {
using namespace exact;
using namespace run;

namespace {

using cJson = nlohmann::ordered_json;

// CSV headings for a case's Coordinates. Their order must be that of the vector, since values are
// matched to names by position alone.
const char* const Line_Coordinates[] = {"x1", "y1", "x2", "y2"};
const char* const Pair_Coordinates[] = {"x1_line1", "y1_line1", "x2_line1", "y2_line1", "x1_line2",
                                        "y1_line2", "x2_line2", "y2_line2", "x12",      "y12"};

cJson Real(long double value)
{
    return cJson{{"text", platform::Float_To_Str(value)}, {"exact", Hex_Float(value)}};
}

// A case with neither truth gives null, which Top_Csv_Rows tests for before it flattens the truth.
cJson Truth_Json(const cTop_Case& c)
{
    if (c.Line_Truth) {
        return Line_Truth_Json(*c.Line_Truth);
    }
    if (c.Pair_Truth) {
        return Pair_Truth_Json(*c.Pair_Truth);
    }
    return nullptr;
}

// A truth of the mode's kind, only for its field names.
cJson Sample_Truth(cMode mode)
{
    // The numbers only have to form a case with a defined answer: here the line through (0, 0) and
    // (2, 1), y = 0.5x. The pair below is the two diagonals of a square of side 2, which cross at
    // (1, 1).
    if (mode == cMode::Lines) {
        return Line_Truth_Json(
            Line_Truth(cLine_Case<long double>{0.0L, 0.0L, 2.0L, 1.0L, 0.5L, 0.0L}));
    }
    return Pair_Truth_Json(Pair_Truth(cPair_Case<long double>{
        {0.0L, 0.0L, 2.0L, 2.0L}, {0.0L, 2.0L, 2.0L, 0.0L}, 1.0L, 1.0L, 1.0L, 1.0L}));
}

std::string Coordinates_Text(const cTop_Case& c)
{
    std::string text;
    for (size_t i = 0; i < c.Coordinates.size(); ++i) {
        if (i != 0) {
            // Sets the groups apart: ten values read "a, b, c, d; e, f, g, h; i, j", while four
            // values get commas only.
            text += i == 4 || i == 8 ? "; " : ", ";
        }
        text += platform::Float_To_Str(c.Coordinates[i]);
    }
    return text;
}

} // namespace

nlohmann::ordered_json Top_Json(const std::vector<cTop_Case>& cases, cMode mode, cMeasure measure)
{
    cJson list = cJson::array();
    for (const cTop_Case& c : cases) {
        cJson entry{{"worker", c.Worker}, {"deviation", Measured_Json(c.Deviation, c.Rational)}};
        if (mode == cMode::Intersections) {
            entry["formula"] = c.Formula;
        }
        // The key is absent, not null, in the lines mode and under the plain deviation measure.
        if (mode == cMode::Intersections && measure != cMeasure::Deviation) {
            entry["axis"] = c.Axis == 2 ? "y" : "x";
        }
        cJson coordinates = cJson::array();
        for (long double value : c.Coordinates) {
            coordinates.push_back(Real(value));
        }
        entry["coordinates"] = std::move(coordinates);
        entry["truth"] = Truth_Json(c);
        list.push_back(std::move(entry));
    }
    return list;
}

std::vector<std::string> Top_Csv_Columns(cMode mode)
{
    std::vector<std::string> columns = {"run", "rank", "worker", "deviation"};
    if (mode == cMode::Intersections) {
        columns.push_back("formula");
    }
    if (mode == cMode::Lines) {
        columns.insert(columns.end(), std::begin(Line_Coordinates), std::end(Line_Coordinates));
    } else {
        columns.insert(columns.end(), std::begin(Pair_Coordinates), std::end(Pair_Coordinates));
    }
    // Only the names are used. Taking them from a real truth means a field added to its JSON gets
    // its column without a change here.
    for (const auto& field : Truth_Table_Fields(Sample_Truth(mode))) {
        columns.push_back(field.first);
    }
    columns.push_back("measure");
    return columns;
}

// Builds each row in the order of Top_Csv_Columns; the two must be changed together, as nothing
// else ties a cell to its heading.
std::vector<std::vector<std::string>> Top_Csv_Rows(const cRun_Details& details, size_t run)
{
    const size_t width = Top_Csv_Columns(details.Mode).size();
    std::vector<std::vector<std::string>> rows;
    for (size_t rank = 0; rank < details.Top_Cases.size(); ++rank) {
        const cTop_Case& c = details.Top_Cases[rank];
        // Reals as their exact hexadecimal form, which strtold reads back bit for bit.
        std::vector<std::string> row = {std::to_string(run), std::to_string(rank + 1),
                                        std::to_string(c.Worker), Hex_Float(c.Deviation)};
        if (details.Mode == cMode::Intersections) {
            row.push_back(std::to_string(c.Formula));
        }
        for (long double value : c.Coordinates) {
            row.push_back(Hex_Float(value));
        }
        const cJson truth = Truth_Json(c);
        if (!truth.is_null()) {
            for (auto& field : Truth_Table_Fields(truth)) {
                row.push_back(std::move(field.second));
            }
        }
        // In the lines mode there are 23 columns: 4 leading ones, 4 coordinates, 14 truth fields
        // and the measure. A case without a truth has 8 cells here and is filled up to 22, so the
        // measure still lands in the last column.
        row.resize(width - 1); // a case without a truth leaves its truth's fields empty
        row.push_back(Measure_Name(details.Question.Measure));
        rows.push_back(std::move(row));
    }
    return rows;
}

// The last column holds a single error per case, in decimal. A case without a truth ends after its
// coordinates, so its line is one column shorter.
std::string Top_Table(const cRun_Details& details)
{
    using platform::Translate;
    std::string text =
        Translate(details.Partial ? "Худшие случаи (неполный список):\n" : "Худшие случаи:\n");
    text +=
        Translate(details.Mode == cMode::Intersections
                      ? "№ | Поток | Погрешность | Формула | Координаты | Истинная погрешность\n"
                      : "№ | Поток | Погрешность | Координаты | Истинная погрешность\n");
    for (size_t rank = 0; rank < details.Top_Cases.size(); ++rank) {
        const cTop_Case& c = details.Top_Cases[rank];
        text += std::to_string(rank + 1) + " | " + std::to_string(c.Worker) + " | " +
                platform::Float_To_Str(c.Deviation);
        if (details.Mode == cMode::Intersections) {
            text += " | " + std::to_string(c.Formula);
        }
        text += " | " + Coordinates_Text(c);
        if (c.Pair_Truth) {
            text += " | " + Decimal_Text(c.Pair_Truth->Larger_Error.Absolute);
        }
        if (c.Line_Truth) {
            // Picks the largest absolute error among the checks; the errors of the slope and
            // offset are not considered. Errors of 1/4, 1/2, 1/2 and 0 show 1/2.
            const cError* worst = &c.Line_Truth->Checks[0];
            for (const cError& check : c.Line_Truth->Checks) {
                if (check.Absolute > worst->Absolute) {
                    worst = &check;
                }
            }
            text += " | " + Decimal_Text(worst->Absolute);
        }
        text += '\n';
    }
    return text;
}

} // namespace cli
