#pragma once

#include "search/thread_deviation_lines.h"

#include <chrono>
#include <cstdint>
#include <memory>

// The grid step of every sweep, as an integer and as the workers' extended value.
inline constexpr uint32_t D = 2160000;
inline constexpr long double Dl = 2160000.0L;

// A worker of the given mode and X1 range, set up as a run sets it up (number 1, the grid step),
// not started.
std::unique_ptr<cThread_Deviation_Lines> Make_Worker(
    int32_t mode, uint32_t begin, uint32_t end,
    cIntersection_Engine engine = cIntersection_Engine::Reference);

// Starts the worker as a run does and waits until it has published its results; it is then
// parked until its owner destroys it. With `cancel_after`, Cancel_Flag is set once that much
// time has gone by.
void Run_To_End(cThread_Deviation_Lines& worker, std::chrono::milliseconds cancel_after = {});
