#pragma once

#include "cli/command_line.h"
#include "cli/terminal_view.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace cli {
using namespace core;
using namespace search;
using namespace run;

// A C99 hexadecimal float ("0xc.ccccccccccccccdp-7") that strtold reads back to the same
// long double, every bit of the significand included.
std::string Hex_Float(long double value);

// A measured value: its display text, its hexadecimal float and its exact rational "p/q" in
// lowest terms.
nlohmann::ordered_json Measured_Json(long double value, const mpq_class& exact);

// The measure as the command line names it: "deviation", "error-1", "error-2".
const char* Measure_Name(cMeasure measure);

// The series' figures as the labels show them; absent when no run completed.
struct cSeries_Figures {
    std::optional<int32_t> Time_Min;
    std::optional<int32_t> Time_Max;
    std::optional<int32_t> Count;
};

// One analysis: "histogram" (lines) or "tail" and "sample" (intersections), "heat_map",
// "partial"; a binade k is the key "k", the highest first.
nlohmann::ordered_json Analysis_Json(const cAnalysis& analysis);

// The whole result of linedrift-cli --json, keys in their documented order.
nlohmann::ordered_json Json_Report(const cCommand_Line& options, uint32_t thread_count,
                                   const std::vector<cRun_Result>& runs,
                                   const cSeries_Figures& series, unsigned reports);

} // namespace cli
