#pragma once

#include "plot/layout.h"

#include <string>

// The heat map: the worst deviation per first point (X1, Y1) as square cells coloured by binade,
// the grid coordinates under them, and the legend of the colour scale.

namespace plot {

void Layout_Heat_Map(cLayout& layout, const cAnalysis& analysis, double x, double y, double w,
                     double h);

// The hover text of a cell of the analysis's heat map.
std::string Cell_Text(const cAnalysis& analysis, const cHit& hit);

} // namespace plot
