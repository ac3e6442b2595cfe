#include "platform/system.h"

#include "platform/services.h"

#include <chrono>
#include <linux/capability.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace platform {

namespace {

constexpr int Nice_Highest = -20;
// The interface thread during a run: just below its time-critical workers. A nice value far below
// them would leave it no processor while they hold every one (more workers than processors, or a
// busy machine): a click, a close, a signal or a worker's end would then wait for the workers to
// finish (at 60 workers a cancel was seen 3 s late). It sleeps between its polls, so it takes
// little from them.
constexpr int Nice_Idle = Nice_Highest + 1;

void Set_Own_Thread_Nice(int nice_value)
{
    // Nice values are per thread on Linux: PRIO_PROCESS with a thread id names that thread.
    const auto tid = static_cast<id_t>(syscall(SYS_gettid));
    (void)setpriority(PRIO_PROCESS, tid, nice_value);
}

bool Has_Effective_Cap_Sys_Nice()
{
    __user_cap_header_struct header{};
    header.version = _LINUX_CAPABILITY_VERSION_3;
    header.pid = 0;
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (syscall(SYS_capget, &header, data) != 0) {
        return false;
    }
    return (data[CAP_SYS_NICE / 32].effective >> (CAP_SYS_NICE % 32) & 1u) != 0;
}

} // namespace

unsigned Affinity_Processor_Count()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) {
            return static_cast<unsigned>(count);
        }
    }
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<unsigned>(online) : 1u;
}

unsigned Processor_Count()
{
    return Services().Processor_Count();
}

cPriority_Facts Read_Priority_Facts()
{
    cPriority_Facts facts;
    facts.Cap_Sys_Nice = Has_Effective_Cap_Sys_Nice();
    rlimit limit{};
    if (getrlimit(RLIMIT_NICE, &limit) == 0) {
        facts.Nice_Limit = limit.rlim_cur;
    }
    return facts;
}

bool May_Raise_Priority(const cPriority_Facts& facts)
{
    // RLIMIT_NICE lets an unprivileged thread lower its nice value to 20 - limit; reaching the
    // mapping's -20 takes a limit of 40 (or none).
    constexpr rlim_t limit_for_highest = 20 - Nice_Highest;
    return facts.Cap_Sys_Nice || facts.Nice_Limit == RLIM_INFINITY ||
           facts.Nice_Limit >= limit_for_highest;
}

bool May_Raise_Priority()
{
    static const bool allowed = May_Raise_Priority(Read_Priority_Facts());
    return allowed;
}

void Apply_Priority_Class(bool idle)
{
    if (May_Raise_Priority()) {
        Set_Own_Thread_Nice(idle ? Nice_Idle : Nice_Highest);
    }
}

void Apply_Thread_Time_Critical()
{
    if (May_Raise_Priority()) {
        Set_Own_Thread_Nice(Nice_Highest);
    }
}

void Set_Priority_Class(bool idle)
{
    Services().Set_Priority_Class(idle);
}

void Set_Thread_Time_Critical()
{
    Services().Set_Thread_Time_Critical();
}

void Sleep_Real(unsigned milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void Sleep(unsigned milliseconds)
{
    Services().Sleep(milliseconds);
}

} // namespace platform
