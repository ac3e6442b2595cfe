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
    return precision == 3u && rounding == 0u;
}

} // namespace platform
