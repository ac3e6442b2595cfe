#pragma once

namespace platform {

// Processors this process may run on (its affinity mask), at least 1.
unsigned Processor_Count();
unsigned Affinity_Processor_Count();

// Interface-thread priority during (idle) and after (realtime) a run; never fails.
void Set_Priority_Class(bool idle);
// The calling worker thread at the highest priority; never fails.
void Set_Thread_Time_Critical();

void Sleep(unsigned milliseconds);
// The real sleep behind the default service.
void Sleep_Real(unsigned milliseconds);

// Whether the process may raise priorities (root or CAP_SYS_NICE); without it nothing is changed,
// since a lowered nice value could never be raised back.
bool May_Raise_Priority();
// The nice-value mapping of the priority calls, applied to the calling thread.
void Apply_Priority_Class(bool idle);
void Apply_Thread_Time_Critical();

} // namespace platform
