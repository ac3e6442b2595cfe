#pragma once

#include "platform/services.h"

#include <chrono>
#include <thread>

// Services for tests and benchmarks that run whole runs: no tone, no priority changes, and 1 ms
// in place of the run's 10 ms poll sleeps, so that runs measure the workers rather than the
// polling. A processor count other than 0 replaces the machine's.
inline platform::cServices Quiet_Services(unsigned processors = 0)
{
    platform::cServices services;
    if (processors != 0) {
        services.Processor_Count = [processors] { return processors; };
    }
    services.Beep = [](unsigned, unsigned) {};
    services.Sleep = [](unsigned) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
    services.Set_Priority_Class = [](bool) {};
    services.Set_Thread_Time_Critical = [] {};
    return services;
}
