#pragma once

#include "run/analysis.h"

// The pictures draw the run's analysis types.
namespace plot {
using ::cAnalysis;
using ::cAnalysis_Mode;
using ::cBinade_Counts;
using ::cFormula_Errors;
using ::cHeat_Map;
using ::cHistogram;
using ::cNearer;
using ::cSample;
using ::cTail;
} // namespace plot
