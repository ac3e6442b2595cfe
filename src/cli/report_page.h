#pragma once

#include "cli/command_line.h"
#include "cli/json_report.h"
#include "cli/terminal_view.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace cli {
using namespace core;
using namespace search;
using namespace run;

// What the report of a series shows: its question, and its last run.
struct cReport_Facts {
    const cCommand_Line& Options;
    uint32_t Thread_Count = 0;
    const cRun_Result& Run;
    size_t Run_Number = 1; // of the series, 1-based
    size_t Runs = 1;       // completed in the series
    cSeries_Figures Series;
};

// The report as one self-contained HTML page: the question, the run's overall worst case and each
// worker's row, the worst-T list with its truths and, when the run has an analysis, its figure
// inline as SVG and its numbers as tables. Styles are inline; the page refers to no file and no
// address outside itself, and every id in it is unique (tables: "question", "run", "overall",
// "workers", "top", "figures-*"; the figure's own ids begin with "figure-").
std::string Report_Page(const cReport_Facts& facts);

} // namespace cli
