#pragma once

#include "plot/layout.h"

#include <string>

// The panel beside the sample's bars: each formula's median and maximum error, and how often each
// formula was nearer the truth, by axis.

namespace plot {

// The panel's width: room for its widest text.
double Sample_Panel_Width(const cSample& sample);

void Layout_Sample_Panel(cLayout& layout, const cSample& sample, double x, double y, double w);

// The hover text of a share of the nearer bars.
std::string Share_Text(const cSample& sample, const cHit& hit);

} // namespace plot
