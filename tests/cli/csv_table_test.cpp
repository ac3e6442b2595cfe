/*
 * Checks the CSV writer from three sides: rows read back equal to what was written, the exact
 * bytes of a small table, and the refusal of rows that do not fit the header. The writer's
 * constructor already writes the header row, so the expected output begins with the column names
 * before any Write_Row call.
 */
#include "cli/csv_table.h"

#include <gtest/gtest.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace cli;

namespace {

using cRows = std::vector<std::vector<std::string>>;

// A reader of RFC 4180 text, written apart from the writer: quoted fields with doubled quotes,
// rows ended by CRLF. Fails the test on anything else.
cRows Read_Csv(const std::string& text)
{
    cRows rows;
    std::vector<std::string> row;
    std::string field;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '"') {
            ++i;
            while (true) {
                if (i >= text.size()) {
                    ADD_FAILURE() << "unterminated quoted field";
                    return rows;
                }
                if (text[i] == '"') {
                    // Two quotes in a row stand for one inside the field; a single one closes it.
                    // The text "say ""hi""" therefore reads as say "hi".
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text[i++];
            }
        } else {
            while (i < text.size() && text[i] != ',' && text[i] != '\r') {
                EXPECT_NE(text[i], '"') << "quote inside an unquoted field";
                EXPECT_NE(text[i], '\n') << "bare LF";
                field += text[i++];
            }
        }
        // An empty field arrives here with nothing read: after a comma followed at once by CRLF,
        // an empty text is added to the row.
        row.push_back(field);
        field.clear();
        if (i < text.size() && text[i] == ',') {
            ++i;
        } else if (text.compare(i, 2, "\r\n") == 0) {
            rows.push_back(row);
            row.clear();
            i += 2;
        } else {
            ADD_FAILURE() << "a field ends neither in a comma nor in CRLF at " << i;
            return rows;
        }
    }
    // Fields can be left over here only when the text stops right after a comma.
    EXPECT_TRUE(row.empty()) << "the last row has no CRLF";
    return rows;
}

TEST(CsvWriter, RowsComeBackFieldForField)
{
    const std::vector<std::string> columns{"run", "rank", "deviation", "note"};
    // Holds what a writer could damage: an empty field, a comma, quotes, a lone LF, a lone CR,
    // outer spaces, a field that is just one quote, and text outside ASCII.
    const cRows rows{
        {"1", "1", "0.0625", ""},
        {"1", "2", "-1/3", "a, b"},
        {"2", "1", "\"quoted\"", "line\nbreak"},
        {"2", "2", " spaces kept ", "cr\ronly"},
        {"3", "1", "\"", "Анализ"},
    };
    std::ostringstream out;
    cCsv_Writer writer(out, columns);
    for (const auto& row : rows) {
        writer.Write_Row(row);
    }
    cRows expected{columns};
    expected.insert(expected.end(), rows.begin(), rows.end());
    EXPECT_EQ(Read_Csv(out.str()), expected);
}

TEST(CsvWriter, QuotesOnlyWhereNeeded)
{
    std::ostringstream out;
    cCsv_Writer writer(out, {"x", "y"});
    writer.Write_Row({"127440000", "7009200059/55"});
    writer.Write_Row({"a,b", "say \"hi\""});
    // The slash needs no quotes, while the comma and the inner quotes do.
    EXPECT_EQ(out.str(), "x,y\r\n127440000,7009200059/55\r\n\"a,b\",\"say \"\"hi\"\"\"\r\n");
}

TEST(CsvWriter, RefusesRowsOfTheWrongWidth)
{
    std::ostringstream out;
    cCsv_Writer writer(out, {"x", "y"});
    const std::string header = out.str();
    EXPECT_THROW(writer.Write_Row({"1"}), std::invalid_argument);
    EXPECT_THROW(writer.Write_Row({"1", "2", "3"}), std::invalid_argument);
    // A refused row must leave no part of itself in the output, so its width has to be checked
    // before anything is written.
    EXPECT_EQ(out.str(), header);
    EXPECT_THROW(cCsv_Writer(out, {}), std::invalid_argument);
}

} // namespace
