/*
 * Reads time from two sources: the counter and its frequency come from the installed services, the
 * nanoseconds straight from the kernel's monotonic clock.
 */
#include "platform/clock.h"

#include "platform/services.h"

#include <ctime>

namespace platform {

int64_t Monotonic_Nanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * Monotonic_Frequency + now.tv_nsec;
}

int64_t Query_Performance_Counter()
{
    return Services().Performance_Counter();
}

int64_t Query_Performance_Frequency()
{
    return Services().Performance_Frequency();
}

} // namespace platform
