#pragma once

#include "run/run_details.h"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace cli {
using namespace run;

// The JSON of a worst-T list: [{"worker", "deviation" (with its "rational"), "formula" (pairs
// only; under an error measure the measured formula, and "axis", "x" or "y"), "coordinates",
// "truth"}], reals as the rest of the report has them, the truth as truth_json gives it (null
// when the exact layer could not take the case).
nlohmann::ordered_json Top_Json(const std::vector<cTop_Case>& cases, cMode mode, cMeasure measure);

// The CSV columns of a mode's lists: run, rank, worker, deviation, formula (pairs), the
// coordinates, every truth field in its JSON's order, then the measure (as --measure names it).
std::vector<std::string> Top_Csv_Columns(cMode mode);
// One row per case of the run's list; `run` counts from 1.
std::vector<std::vector<std::string>> Top_Csv_Rows(const cRun_Details& details, size_t run);

// The run's list as a text table, a line per case.
std::string Top_Table(const cRun_Details& details);

} // namespace cli
