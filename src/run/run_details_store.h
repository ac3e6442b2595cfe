#pragma once

#include "run/run_details.h"
#include "search/thread_deviation_lines.h"

// How Run_Search fills Last_Run_Details: begun at the run's start, each worker's worst case kept
// before the worker is destroyed, the truths added after the run's timing ended.
void Begin_Run_Details(int32_t mode, const cQuestion& question, uint32_t count);
void Keep_Worker_Details(unsigned row, const cThread_Deviation_Lines& worker);
const cRun_Details& End_Run_Details(bool partial);
