#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// Comma-separated values as RFC 4180 has them: a header row naming the columns, then rows of
// exactly as many fields; a field holding a comma, a double quote, CR or LF is enclosed in double
// quotes with its quotes doubled, any other is written as it is; every row ends with CRLF.
class cCsv_Writer {
public:
    // Writes the header row. Throws std::invalid_argument without columns.
    cCsv_Writer(std::ostream& out, std::vector<std::string> columns);

    // Throws std::invalid_argument, writing nothing, when the row's width is not the header's.
    // A failed write shows in the stream's state.
    void Write_Row(const std::vector<std::string>& fields);

    const std::vector<std::string>& Columns() const { return Column_Names; }

private:
    void Write_Fields(const std::vector<std::string>& fields);

    std::ostream& Out;
    std::vector<std::string> Column_Names;
};

// One field as it is written: quoted where needed.
std::string Csv_Field(std::string_view field);

} // namespace cli
