#pragma once

#include <gmpxx.h>

// 2^exponent as an exact rational, for expected values of the exact layer's tests.
inline mpq_class Power_Of_Two(int exponent)
{
    mpq_class result = 1;
    if (exponent >= 0) {
        mpq_mul_2exp(result.get_mpq_t(), result.get_mpq_t(), static_cast<mp_bitcnt_t>(exponent));
    } else {
        mpq_div_2exp(result.get_mpq_t(), result.get_mpq_t(), static_cast<mp_bitcnt_t>(-exponent));
    }
    return result;
}
