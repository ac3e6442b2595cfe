#include "platform/memory.h"

#include <malloc.h>

namespace platform {

void Return_Freed_Memory_Promptly()
{
    // glibc's default mmap threshold, made fixed: setting it ends the dynamic adjustment of both
    // thresholds.
    constexpr int Mmap_Threshold = 128 * 1024;
    mallopt(M_MMAP_THRESHOLD, Mmap_Threshold);
}

} // namespace platform
