#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// The bytes this process can still take: the least of the system's MemAvailable and, for every
// level of the process's memory cgroup (v2, or v1's memory controller) that has a limit, that
// limit less the level's usage. Reclaimable file cache (inactive_file) is not counted as used,
// as the kernel gives it back before it fails an allocation. Empty when none of these can be
// read. The default of the Available_Memory service.
std::optional<uint64_t> Available_Memory_Real();

// The same, with /proc and /sys read below `root` ("" for the real ones), for tests.
std::optional<uint64_t> Available_Memory_Under(const std::string& root);

} // namespace platform
