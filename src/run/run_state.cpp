/*
 * Keeps a run's state in globals, with small operations to size the worker pool, read busy states,
 * measure time and cancel. Slots of Threads start null, which the snapshot reports as -1.
 * Frequency starts at 0 and must be set before Ticks_To_Seconds divides by it.
 */
#include "run/run_search.h"

#include "platform/system.h"
#include "search/shared_state.h"

#include <algorithm>

uint32_t Thread_Count = 0;
std::array<cThread_Deviation_Lines*, Max_Threads> Threads{};
int64_t Frequency = 0;
int64_t Time_Run_Begin = 0;
int64_t Time_Run_End = 0;
bool Worker_Failed = false;
cIntersection_Engine Intersection_Engine = cIntersection_Engine::Reference;
bool Analysis_Requested = false;
cAnalysis_Options Analysis_Options;
uint32_t Top_Count = 1;
cQuestion Question;

void Detect_Thread_Count()
{
    const unsigned processors = platform::Processor_Count();
    // Testing for 0 first keeps the unsigned subtraction from wrapping: 0 or 1 processors end as
    // one worker, 8 give 7.
    uint32_t count = processors > 0 ? processors - 1 : 0;
    if (count == 0)
        count = 1;
    // Threads and the tracking panel hold 128 workers at most.
    Thread_Count = std::min<uint32_t>(count, Max_Threads);
}

void Snapshot_Thread_States(int32_t* States)
{
    for (unsigned i = 0; i < Max_Threads; ++i) {
        const cThread_Deviation_Lines* worker = Threads[i];
        States[i] =
            worker ? static_cast<int32_t>(worker->Progress.Busy.load(std::memory_order_acquire))
                   : -1;
    }
}

void Set_Process_Priority(uint8_t Idle)
{
    platform::Set_Priority_Class(Idle != 0);
}

long double Ticks_To_Seconds(int64_t Ticks_Begin, int64_t Ticks_End)
{
    // Subtracting as unsigned avoids signed overflow; the cast back restores the sign when the end
    // precedes the beginning.
    const auto difference =
        static_cast<int64_t>(static_cast<uint64_t>(Ticks_End) - static_cast<uint64_t>(Ticks_Begin));
    const long double ticks = static_cast<long double>(difference);
    const long double frequency = static_cast<long double>(Frequency);
    return ticks / frequency;
}

void Button_CancelClick()
{
    Cancel_Flag.store(1, std::memory_order_relaxed);
}
