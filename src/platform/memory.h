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

} // namespace platform
