/*
 * Turns rows of strings into comma-separated text on the caller's stream. The constructor writes
 * the header through the same Write_Fields that Write_Row uses, so column names are quoted like
 * data.
 */
#include "cli/csv_table.h"

#include <stdexcept>
#include <utility>

namespace cli {

std::string Csv_Field(std::string_view field)
{
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        return std::string(field);
    }
    std::string quoted = "\"";
    // Each quote in the field is written twice: a"b becomes "a""b".
    for (char c : field) {
        if (c == '"') {
            quoted += '"';
        }
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

cCsv_Writer::cCsv_Writer(std::ostream& out, std::vector<std::string> columns)
    : Out(out), Column_Names(std::move(columns))
{
    if (Column_Names.empty()) {
        throw std::invalid_argument("a table needs at least one column");
    }
    Write_Fields(Column_Names);
}

void cCsv_Writer::Write_Row(const std::vector<std::string>& fields)
{
    if (fields.size() != Column_Names.size()) {
        throw std::invalid_argument("a row has " + std::to_string(fields.size()) +
                                    " fields, the table " + std::to_string(Column_Names.size()) +
                                    " columns");
    }
    Write_Fields(fields);
}

void cCsv_Writer::Write_Fields(const std::vector<std::string>& fields)
{
    // The row is assembled whole and handed to the stream in one insertion; a comma precedes each
    // field but the first.
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            line += ',';
        }
        line += Csv_Field(fields[i]);
    }
    line += "\r\n";
    Out << line;
}

} // namespace cli
