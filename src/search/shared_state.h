#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

// The state that one run's workers share.

// 1 when a cancel has been requested: set by the Cancel button and the context-menu key, cleared
// at the start of every run, read by the workers at the heads of their loops (relaxed is enough:
// a worker acts on it at its next check).
extern std::atomic<uint8_t> Cancel_Flag;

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
