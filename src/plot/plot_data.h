#pragma once

#include "core/analysis.h"

// What the pictures show: a run's analysis and its question, under the names the drawing uses.

namespace plot {

using core::cAnalysis;
using core::cBinade_Counts;
using core::cFormula_Errors;
using core::cHeat_Map;
using core::cHistogram;
using core::cMode;
using core::cNearer;
using core::cPrecision;
using core::cQuestion;
using core::cSample;
using core::cTail;

} // namespace plot
