#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// Makes memory that is freed go back to the system soon. By default glibc raises its mmap
// threshold to the size of every large block freed (up to 32 MiB) and its trim threshold to twice
// that, so each worker's malloc arena keeps tens of megabytes of freed line tables at its top,
// which no trim returns while the program lies idle. A fixed threshold turns that off: large
// blocks are mapped and unmapped whole, and arena tops are trimmed beyond 128 KiB. Called once,
// at the start of the program, before any worker exists.
void Return_Freed_Memory_Promptly();

// The bytes this process can still take: the least of the system's MemAvailable and, for every
// level of the process's memory cgroup (v2, or v1's memory controller) that has a limit, that
// limit less the level's usage. Reclaimable file cache (inactive_file) is not counted as used,
// as the kernel gives it back before it fails an allocation. Empty when none of these can be
// read. The default of the Available_Memory service.
std::optional<uint64_t> Available_Memory_Real();

// The same, with /proc and /sys read below `root` ("" for the real ones), for tests.
std::optional<uint64_t> Available_Memory_Under(const std::string& root);

// The stack of every thread the program starts from now on (the main thread keeps its own): the
// workers and the sample's threads need a few kilobytes, and under an address-space limit
// (ulimit -v) every thread's whole stack counts, 8 MiB by default.
inline constexpr uint64_t Thread_Stack_Bytes = uint64_t{2} << 20;
// The address space one malloc arena reserves beside the main one (glibc's heap on 64 bits).
inline constexpr uint64_t Arena_Address_Bytes = uint64_t{64} << 20;

// The malloc arenas the process may have: one per processor it may run on. glibc's default is 8
// per processor, and each reserves Arena_Address_Bytes of address space, which 128 workers under
// an address-space limit cannot all have.
unsigned Malloc_Arena_Limit();

// Sets the stack of threads started from now on to Thread_Stack_Bytes and the number of malloc
// arenas to Malloc_Arena_Limit. Called once, at the start of the program, before any other
// thread exists.
void Bound_Thread_Memory();

// The address space this process can still map under its limit (RLIMIT_AS less its VmSize), or
// empty when it has no limit or it cannot be told. The default of the Available_Address_Space
// service.
std::optional<uint64_t> Available_Address_Space_Real();

// The same under the limit `limit` (none: unlimited), with /proc read below `root`, for tests.
std::optional<uint64_t> Available_Address_Space_Under(const std::string& root,
                                                      std::optional<uint64_t> limit);

} // namespace platform
