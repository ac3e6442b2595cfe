#pragma once

#include <sys/resource.h>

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

// What decides whether the process may change priorities: its effective CAP_SYS_NICE and the
// soft RLIMIT_NICE, under which a thread may lower its nice value down to 20 - limit. Being root
// says nothing by itself: a container's root commonly lacks the capability.
struct cPriority_Facts {
    bool Cap_Sys_Nice = false;
    rlim_t Nice_Limit = 0;
};
cPriority_Facts Read_Priority_Facts();
// Whether the facts let the process reach every priority of the mapping and raise back every one
// it lowers: the capability, or a limit that reaches nice -20 (the mapping's highest). Without
// that nothing is changed.
bool May_Raise_Priority(const cPriority_Facts& facts);
// The same for this process, decided once.
bool May_Raise_Priority();
// The nice-value mapping of the priority calls, applied to the calling thread.
void Apply_Priority_Class(bool idle);
void Apply_Thread_Time_Critical();

} // namespace platform
