#pragma once

#include <cstring>

// Whether two long doubles are the same 80-bit value, sign of zero and NaN payload included (the
// six padding bytes of the type are not compared).
inline bool Same_Bits(long double a, long double b)
{
    return std::memcmp(&a, &b, 10) == 0;
}
