#include "platform/system.h"

#include "platform/services.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace platform {

namespace {

constexpr int Nice_Idle = 19;
constexpr int Nice_Highest = -20;
constexpr int Cap_Sys_Nice = 23;

void Set_Own_Thread_Nice(int nice_value)
{
    // Nice values are per thread on Linux: PRIO_PROCESS with a thread id names that thread.
    const auto tid = static_cast<id_t>(syscall(SYS_gettid));
    (void)setpriority(PRIO_PROCESS, tid, nice_value);
}

bool Has_Cap_Sys_Nice()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("CapEff:", 0) == 0) {
            const unsigned long long caps = std::stoull(line.substr(7), nullptr, 16);
            return (caps >> Cap_Sys_Nice) & 1u;
        }
    }
    return false;
}

} // namespace

unsigned Affinity_Processor_Count()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0)
            return static_cast<unsigned>(count);
    }
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<unsigned>(online) : 1u;
}

unsigned Processor_Count()
{
    return Services().Processor_Count();
}

bool May_Raise_Priority()
{
    static const bool allowed = geteuid() == 0 || Has_Cap_Sys_Nice();
    return allowed;
}

void Apply_Priority_Class(bool idle)
{
    if (May_Raise_Priority())
        Set_Own_Thread_Nice(idle ? Nice_Idle : Nice_Highest);
}

void Apply_Thread_Time_Critical()
{
    if (May_Raise_Priority())
        Set_Own_Thread_Nice(Nice_Highest);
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
