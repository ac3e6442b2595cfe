#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

// The state that one run's workers share.

// 1 when a cancel has been requested: set by the Cancel button and the context-menu key, cleared
// at the start of every run, read by the workers at the heads of their loops (relaxed is enough:
// a worker acts on it at its next check).
extern std::atomic<uint8_t> Cancel_Flag;

// The highest binade of a deviation that a worker of the run has measured so far (any pair, any
// phase), or INT32_MIN: the analysis's tails count from it down, so that a worker whose own
// deviations are small does not count further down than the run's tail needs. Reset at the start
// of every run; only raised during it. Relaxed is enough: any value read is the binade of a
// measured deviation, so never above the run's final worst.
extern std::atomic<int32_t> Analysis_Worst_Binade;
// Raises Analysis_Worst_Binade to `binade` when it is higher.
void Raise_Analysis_Worst_Binade(int32_t binade);

// The run's overall worst deviation and where it occurred.
struct cDeviation_Max_Global {
    long double Deviation = 0.0L;
    long double X1 = 0.0L;
    long double Y1 = 0.0L;
    long double X2 = 0.0L;
    long double Y2 = 0.0L;
};

// Written only under Deviation_Lock; read for display under it too, so a half-written record
// is never shown.
extern cDeviation_Max_Global Deviation_Max_Global;
extern std::mutex Deviation_Lock;

// A whole copy of Deviation_Max_Global, taken under its lock.
cDeviation_Max_Global Copy_Deviation_Max_Global();
