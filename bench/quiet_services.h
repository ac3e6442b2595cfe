#pragma once

#include "platform/services.h"

#include <chrono>
#include <thread>

// Services for benchmarks: no tone, no priority changes, and 1 ms in place of the run's 10 ms
// poll sleeps, so that whole runs measure the workers rather than the polling.
inline platform::cServices Quiet_Services()
{
    platform::cServices services;
    services.Beep = [](unsigned, unsigned) {};
    services.Sleep = [](unsigned) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
    services.Set_Priority_Class = [](bool) {};
    return services;
}
