#pragma once

#include "run/run_details.h"

#include <optional>
#include <string>
#include <vector>

namespace ui {
using namespace run;

// One cell of the details table: its text, the exact number it sorts by (none sorts first: an
// error whose exact value was 0 has no size in ulps) and, for an exact value, its rational.
struct cTruth_Cell {
    std::string Text;
    std::optional<mpq_class> Key;
    std::string Tip;
};

// The columns of a worst-case table of the mode (0 lines, 1 intersections): rank, worker,
// deviation, formula (intersections), the coordinates, then every truth field and each error's
// size in ulps.
std::vector<std::string> Truth_Columns(cMode mode);
// One case's row under Truth_Columns; the truth's cells are empty when the case has none.
std::vector<cTruth_Cell> Truth_Row(const cTop_Case& top_case, size_t rank, cMode mode);

// The truth of a case as a few lines for a tooltip; empty when the case has none.
std::string Truth_Tooltip(const cTop_Case& top_case, cMode mode);

} // namespace ui
