#pragma once

#include "plot/layout.h"

#include <optional>
#include <string>
#include <vector>

// Bar charts over binades on a log scale of counts: the lines histogram, the intersections tail
// and the sample's errors of both formulas.

namespace plot {

struct cBar_Bin {
    // None: the bin of exact zeros.
    std::optional<int> Binade;
    std::vector<uint64_t> Counts;
};

struct cBar_Chart {
    std::string Title;
    std::string X_Title;
    std::string Y_Title;
    // One colour per series of bars (the sample's two formulas).
    std::vector<cColour> Series_Colours;
    std::vector<cBar_Bin> Bins;
    bool Mark_Tolerance = false;
    long double Tolerance = 0.5L;
    std::string Empty_Message;
};

cBar_Chart Histogram_Chart(const cAnalysis& analysis);
cBar_Chart Tail_Chart(const cAnalysis& analysis);
cBar_Chart Sample_Chart(const cAnalysis& analysis);

// Lays out a bar chart in (x, y, w, h) less `panel` units on the right, which the caller fills.
// Returns the plot area's right edge.
double Layout_Bars(cLayout& layout, const cBar_Chart& chart, double x, double y, double w, double h,
                   double panel);

// The hover text of a bin of the histogram, the tail or the sample; empty where the analysis has
// no such picture.
std::string Bin_Text(const cAnalysis& analysis, cPicture_Kind kind, const cHit& hit);

} // namespace plot
