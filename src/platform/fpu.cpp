/*
 * Reads the calling thread's x87 control word and SSE status register and decodes the fields that
 * affect floating-point results, changing neither.
 */
#include "platform/fpu.h"

namespace platform {

unsigned short Fpu_Control_Word()
{
    unsigned short word = 0;
    __asm__ volatile("fnstcw %0" : "=m"(word));
    return word;
}

bool Fpu_Is_Extended_Nearest()
{
    const unsigned short word = Fpu_Control_Word();
    const unsigned precision = (word >> 8) & 3u; // 3: 64-bit significand
    const unsigned rounding = (word >> 10) & 3u; // 0: to nearest
    // The usual start value 0x037F gives precision 3 and rounding 0, so true.
    return precision == 3u && rounding == 0u;
}

} // namespace platform

namespace platform {

unsigned Sse_Control_Status()
{
    return __builtin_ia32_stmxcsr();
}

bool Sse_Is_Nearest_Without_Flush()
{
    const unsigned status = Sse_Control_Status();
    const unsigned rounding = (status >> 13) & 3u; // 0: to nearest
    const unsigned flush_to_zero = (status >> 15) & 1u;
    const unsigned denormals_are_zero = (status >> 6) & 1u;
    // The usual start value 0x1F80 has all four of these bits clear, so true.
    return rounding == 0u && flush_to_zero == 0u && denormals_are_zero == 0u;
}

} // namespace platform
