#pragma once

#include "core/analysis.h"
#include "core/mode.h"
#include "core/question.h"
#include "search/thread_deviation_lines.h"

#include <cstdint>
#include <optional>
#include <string>

namespace run {
using namespace core;
using namespace search;

// A series of runs as a front end asks for it, read from its user in one place and handed to
// Button_StartClick, which holds it for every run of the series.
struct cSeries_Request {
    // T of the worst-T lists, 1 to 1000 (1: the plain run).
    static constexpr uint32_t Top_Count_Max = 1000;

    // Neither chosen: the series starts no run.
    std::optional<cMode> Mode;
    // The number of runs as typed; Button_StartClick converts it.
    std::string Runs_Text = "1";
    cQuestion Question;
    // The engine of the intersections mode (the lines mode ignores it).
    cIntersection_Engine Engine = cIntersection_Engine::Fast;
    uint32_t Top_Count = 1;
    // Each run also computes its analysis (histogram or tail, heat map, sample), as these say.
    std::optional<cAnalysis_Options> Analysis;
};

} // namespace run
