#pragma once

#include "search/thread_deviation_lines.h"

#include <cstdint>
#include <span>

// The fast intersections engine: for the worker's range it gives the reference pair step's
// results to the last bit (deviation, the ten coordinates, the formula that set them, the same
// reports in the same order) by doing less work.
class cFast_Intersections {
public:
    cFast_Intersections(uint32_t begin, uint32_t end, uint32_t discrete);
    ~cFast_Intersections();

    // Same contract as cThread_Deviation_Lines::Sweep_Intersections with the reference engine:
    // every line 2 of [begin, end) against each of `points` in order. Updates the worker's
    // Deviation_Max, its ten coordinates and Percent_Inner; reads Cancel_Flag. False on cancel.
    bool Sweep(cThread_Deviation_Lines& worker, std::span<const cLine_Point> points);

private:
    uint32_t Begin;
    uint32_t End;
    uint32_t Discrete;
};
