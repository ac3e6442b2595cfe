#pragma once

#include "core/analysis.h"
#include "core/mode.h"
#include "core/question.h"
#include "exact/truth.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace run {
using namespace core;
using namespace exact;

// One case of a worst-T list.
struct cTop_Case {
    long double Deviation = 0.0L;
    uint8_t Formula = 0;                   // pairs: 1 or 2; lines: 0
    uint8_t Axis = 0;                      // pairs: 1 for X, 2 for Y; lines: 0
    mpq_class Rational;                    // the measured value exactly
    uint32_t Worker = 0;                   // the worker's Number (1-based)
    std::vector<long double> Coordinates;  // lines: X1, Y1, X2, Y2; pairs: the record's ten
    std::optional<cLine_Truth> Line_Truth; // lines mode
    std::optional<cPair_Truth> Pair_Truth; // intersections mode
};

// What failed in a run that kept what its workers found: "worker", "analysis" or "sample", and
// why (the error's message).
struct cRun_Failure {
    std::string What;
    std::string Why;
};

// What a run found beyond its captions; filled by Run_Search on the interface thread after the
// run's timing ended (truths included), before Run_Details_Ready is called.
struct cRun_Details {
    cMode Mode = cMode::Lines;
    cQuestion Question;
    bool Partial = false;                           // the run was cancelled (or a worker failed)
    uint32_t Top = 1;                               // T of the run
    std::vector<cTop_Case> Top_Cases;               // the run's list, in order
    std::vector<std::vector<cTop_Case>> Worker_Top; // per worker, index d = row d
    std::optional<cAnalysis> Analysis;              // the run's analysis, when asked for
    std::vector<std::optional<cAnalysis>> Worker_Analysis; // per worker
    std::optional<cRun_Failure> Failure; // the run's first failure, when one failed
};

} // namespace run
