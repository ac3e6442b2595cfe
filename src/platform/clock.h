#pragma once

#include <cstdint>

namespace platform {

int64_t Query_Performance_Counter();
int64_t Query_Performance_Frequency();

// CLOCK_MONOTONIC in nanoseconds, and its frequency 1,000,000,000.
int64_t Monotonic_Nanoseconds();
inline constexpr int64_t Monotonic_Frequency = 1000000000;

} // namespace platform
