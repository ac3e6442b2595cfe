#pragma once

#include "core/analysis.h"

// What the pictures show: a run's analysis, under the names the drawing uses.

namespace plot {

using ::cAnalysis;
using ::cBinade_Counts;
using ::cFormula_Errors;
using ::cHeat_Map;
using ::cHistogram;
using ::cMode;
using ::cNearer;
using ::cSample;
using ::cTail;

} // namespace plot
