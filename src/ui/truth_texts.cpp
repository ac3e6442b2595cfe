/*
 * Turns a worst case and its exact truth into text: headings, table cells and a tooltip.
 * Truth_Columns and Truth_Row build their lists apart and must agree in order and length, so a
 * column added, moved or removed in one needs the same change in the other. Table and tooltip
 * share the helpers that print exact values, errors and the nearer formula. Nothing is kept
 * between calls.
 */
#include "ui/truth_texts.h"

#include "exact/rational.h"
#include "platform/convert.h"
#include "platform/language.h"

#include <array>

namespace ui {
using namespace exact;
using namespace run;

namespace {

// Used as headings without translation. Truth_Row writes one cell per entry of a case's
// Coordinates, so a line must carry 4 of them and a pair 10 for later cells to stay under their
// headings.
constexpr std::array<const char*, 4> Line_Coordinates = {"X1", "Y1", "X2", "Y2"};
constexpr std::array<const char*, 10> Pair_Coordinates = {
    "X1(1)", "Y1(1)", "X2(1)", "Y2(1)", "X1(2)", "Y1(2)", "X2(2)", "Y2(2)", "X12", "Y12"};

// The names of a truth's errors, in the order of its fields.
constexpr std::array<platform::cText, 6> Line_Errors = {"Ошибка K",        "Ошибка B",
                                                        "Ошибка пров. X1", "Ошибка пров. Y1",
                                                        "Ошибка пров. X2", "Ошибка пров. Y2"};
// Truth_Row and Truth_Tooltip walk the errors in this same order: formula 1's X and Y, then
// formula 2's.
constexpr std::array<platform::cText, 4> Pair_Errors = {"Ф1: ошибка X", "Ф1: ошибка Y",
                                                        "Ф2: ошибка X", "Ф2: ошибка Y"};
constexpr platform::cText Larger_Error{"Наиб. ошибка"};

std::string Ulps_Text(const std::optional<double>& ulps)
{
    return ulps ? platform::Double_To_Str(*ulps) : std::string();
}

// The key is the unrounded value, so two cells whose decimal texts coincide still sort by their
// true order.
cTruth_Cell Exact_Cell(const mpq_class& value)
{
    return {Decimal_Text(value), value, Rational_Text(value)};
}

// A computed value (a deviation, a coordinate) as the truths are shown: 21 significant digits,
// enough to tell neighbouring 80-bit values apart, and the exact binary value in the tooltip.
cTruth_Cell Number_Cell(long double value)
{
    return Exact_Cell(Exact_Value(value));
}

// Pushes two cells in every case, to match the two headings of Add_Error_Columns. An error without
// a size in ulps gets an empty second cell, which keeps the cells after it in place.
void Add_Error(std::vector<cTruth_Cell>& row, const cError& error)
{
    row.push_back(Exact_Cell(error.Absolute));
    cTruth_Cell ulps{Ulps_Text(error.Ulps), std::nullopt, {}};
    if (error.Ulps) {
        // A finite double converts to a rational without rounding, so the key orders exactly as
        // the sizes do.
        ulps.Key = mpq_class(*error.Ulps);
    }
    row.push_back(std::move(ulps));
}

// 0 stands for a tie and becomes a word; another value is printed as the formula's number.
std::string Nearer_Text(int nearer)
{
    return nearer == 0 ? platform::Translate("поровну") : std::to_string(nearer);
}

void Add_Error_Columns(std::vector<std::string>& columns, const std::string& name)
{
    columns.push_back(name);
    columns.push_back(name + ", ulp");
}

std::string Error_Line(const std::string& name, const cError& error)
{
    std::string text = name + ": " + Decimal_Text(error.Absolute);
    if (error.Ulps) {
        text += " (" + platform::Double_To_Str(*error.Ulps) + " ulp)";
    }
    return text;
}

std::string Exact_Line(const char* name, const mpq_class& value)
{
    std::string text = std::string(name) + " = " + Decimal_Text(value);
    const std::string rational = Rational_Text(value);
    // A rational without a slash is a whole number and adds no second line; a fraction such as
    // 7009200059/55 is shown below its decimal text.
    if (rational.find('/') != std::string::npos) {
        text += "\n    = ";
        text += rational;
    }
    return text;
}

// The break goes before the line, so a finished tooltip has no empty line at its end.
void Add_Line(std::string& text, const std::string& line)
{
    text += '\n';
    text += line;
}

} // namespace

// Lines give 3 + 4 + 2 + 6 * 2 = 21 columns; intersections give 3 + 1 + 10 + 2 + 4 * 2 + 2 + 2 =
// 28. The texts are translated anew on each call.
std::vector<std::string> Truth_Columns(cMode mode)
{
    using platform::Translate;
    std::vector<std::string> columns = {Translate("Место"), Translate("Поток"),
                                        Translate("Погрешность")};
    if (mode == cMode::Lines) {
        columns.insert(columns.end(), Line_Coordinates.begin(), Line_Coordinates.end());
        columns.insert(columns.end(), {Translate("K точно"), Translate("B точно")});
        for (const platform::cText& name : Line_Errors) {
            Add_Error_Columns(columns, name);
        }
        return columns;
    }
    columns.emplace_back(Translate("Формула"));
    columns.insert(columns.end(), Pair_Coordinates.begin(), Pair_Coordinates.end());
    columns.insert(columns.end(), {Translate("X точно"), Translate("Y точно")});
    for (const platform::cText& name : Pair_Errors) {
        Add_Error_Columns(columns, name);
    }
    columns.insert(columns.end(), {Translate("Ближе по X"), Translate("Ближе по Y")});
    Add_Error_Columns(columns, Larger_Error);
    return columns;
}

std::vector<cTruth_Cell> Truth_Row(const cTop_Case& top_case, size_t rank, cMode mode)
{
    std::vector<cTruth_Cell> row;
    // Rank, worker and formula carry numeric keys, so that 10 sorts after 9 and not after 1 as
    // text would.
    row.push_back({std::to_string(rank), mpq_class(static_cast<unsigned long>(rank)), {}});
    row.push_back({std::to_string(top_case.Worker),
                   mpq_class(static_cast<unsigned long>(top_case.Worker)),
                   {}});
    row.push_back(Number_Cell(top_case.Deviation));
    if (mode == cMode::Intersections) {
        row.push_back({std::to_string(top_case.Formula),
                       mpq_class(static_cast<unsigned long>(top_case.Formula)),
                       {}});
    }
    for (long double coordinate : top_case.Coordinates) {
        row.push_back(Number_Cell(coordinate));
    }
    // Mode and truth must agree: a case holding only the other mode's truth is treated as having
    // none.
    if (mode == cMode::Lines && top_case.Line_Truth) {
        const cLine_Truth& truth = *top_case.Line_Truth;
        row.push_back(Exact_Cell(truth.K));
        row.push_back(Exact_Cell(truth.B));
        Add_Error(row, truth.K_Error);
        Add_Error(row, truth.B_Error);
        for (const cError& check : truth.Checks) {
            Add_Error(row, check);
        }
    } else if (mode == cMode::Intersections && top_case.Pair_Truth) {
        const cPair_Truth& truth = *top_case.Pair_Truth;
        row.push_back(Exact_Cell(truth.X));
        row.push_back(Exact_Cell(truth.Y));
        for (const cFormula_Truth* formula : {&truth.Formula_1, &truth.Formula_2}) {
            Add_Error(row, formula->X_Error);
            Add_Error(row, formula->Y_Error);
        }
        row.push_back({Nearer_Text(truth.Nearer_X), mpq_class(truth.Nearer_X), {}});
        row.push_back({Nearer_Text(truth.Nearer_Y), mpq_class(truth.Nearer_Y), {}});
        Add_Error(row, truth.Larger_Error);
    }
    // Pads a case without a truth to full width: a line's 7 cells grow to 21 and a pair's 14 to
    // 28. The added cells have neither text nor key. The call would also cut off surplus cells, so
    // a mismatch with Truth_Columns does not show here.
    row.resize(Truth_Columns(mode).size());
    return row;
}

std::string Truth_Tooltip(const cTop_Case& top_case, cMode mode)
{
    if (mode == cMode::Lines && top_case.Line_Truth) {
        const cLine_Truth& truth = *top_case.Line_Truth;
        std::string text = platform::Translate("Точные значения худшего случая:");
        Add_Line(text, Exact_Line("K", truth.K));
        Add_Line(text, Exact_Line("B", truth.B));
        Add_Line(text, Error_Line(Line_Errors[0], truth.K_Error));
        Add_Line(text, Error_Line(Line_Errors[1], truth.B_Error));
        for (size_t i = 0; i < truth.Checks.size(); ++i) {
            // The checks follow K and B in Line_Errors, so check 0 takes entry 2. Six names leave
            // room for four checks; a fifth would read past the array.
            Add_Line(text, Error_Line(Line_Errors[i + 2], truth.Checks[i]));
        }
        return text;
    }
    if (mode == cMode::Intersections && top_case.Pair_Truth) {
        const cPair_Truth& truth = *top_case.Pair_Truth;
        std::string text =
            platform::Translate("Точное пересечение худшего случая (погрешность по формуле ") +
            std::to_string(top_case.Formula) + "):";
        Add_Line(text, Exact_Line("X", truth.X));
        Add_Line(text, Exact_Line("Y", truth.Y));
        Add_Line(text, Error_Line(Pair_Errors[0], truth.Formula_1.X_Error));
        Add_Line(text, Error_Line(Pair_Errors[1], truth.Formula_1.Y_Error));
        Add_Line(text, Error_Line(Pair_Errors[2], truth.Formula_2.X_Error));
        Add_Line(text, Error_Line(Pair_Errors[3], truth.Formula_2.Y_Error));
        Add_Line(text, platform::Translate("Ближе к истине по X: ") + Nearer_Text(truth.Nearer_X) +
                           platform::Translate(", по Y: ") + Nearer_Text(truth.Nearer_Y));
        Add_Line(text, Error_Line(Larger_Error, truth.Larger_Error));
        return text;
    }
    return {};
}

} // namespace ui
