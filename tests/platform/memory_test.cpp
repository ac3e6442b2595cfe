/*
 * Checks how much memory and address space a process can still take, with small file trees
 * standing in for the kernel's. A table case writes its files below a temporary folder, passes
 * that folder as the root and compares the answer with a number that follows from the files. An
 * empty optional means no answer could be worked out, while 0 means a limit is used up, and the
 * tests keep the two apart. One test reads the running machine instead.
 */
#include "platform/memory.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;

// A file tree standing in for /proc and /sys: path below the root -> contents.
using cFiles = std::map<std::string, std::string>;

// Owns one temporary folder from construction to destruction. Copying is deleted because two
// owners would both remove the same folder.
class cFake_Root {
public:
    explicit cFake_Root(const cFiles& files)
    {
        // mkdtemp replaces the six X's in this buffer, so it must be a writable array, not a
        // pointer to a literal.
        char pattern[] = "/tmp/linedrift-memory-XXXXXX";
        Root = mkdtemp(pattern);
        for (const auto& [path, text] : files) {
            // The paths begin with '/', so they are appended as strings; joining them with the
            // path operator would drop the root.
            const fs::path file = Root + path;
            fs::create_directories(file.parent_path());
            std::ofstream(file) << text;
        }
    }
    ~cFake_Root() { fs::remove_all(Root); }
    cFake_Root(const cFake_Root&) = delete;
    cFake_Root& operator=(const cFake_Root&) = delete;

    std::string Root;
};

const std::string Meminfo = "MemTotal:       24678064 kB\n"
                            "MemFree:         1000000 kB\n"
                            "MemAvailable:    8000000 kB\n";
// Meminfo counts in units of 1024 bytes: 8000000 kB is 8192000000 bytes, more than the room of any
// limited cgroup below, so there the cgroup decides.
constexpr uint64_t Meminfo_Bytes = 8000000ull * 1024;

TEST(AvailableMemory, LeastOfMemAvailableAndEveryCgroupLevelsRoom)
{
    // A level's room is its limit less its usage, with inactive file cache taken off the usage:
    // 1000000 - (600000 - 100000) = 500000 in the first v2 case, 2000000 - (900000 - 400000) =
    // 1500000 in the first v1 case.
    const struct {
        const char* Name;
        cFiles Files;
        std::optional<uint64_t> Expected;
    } cases[] = {
        {"MemAvailable alone", {{"/proc/meminfo", Meminfo}}, Meminfo_Bytes},
        {"nothing readable", {}, std::nullopt},
        {"v2: limit less usage, inactive file cache not counted",
         {{"/proc/meminfo", Meminfo},
          {"/proc/self/cgroup", "0::/job/task\n"},
          {"/sys/fs/cgroup/job/task/memory.max", "1000000\n"},
          {"/sys/fs/cgroup/job/task/memory.current", "600000\n"},
          {"/sys/fs/cgroup/job/task/memory.stat", "anon 500000\ninactive_file 100000\n"}},
         500000},
        {"v2: a parent's tighter limit counts",
         {{"/proc/meminfo", Meminfo},
          {"/proc/self/cgroup", "0::/job/task\n"},
          {"/sys/fs/cgroup/job/task/memory.max", "max\n"},
          {"/sys/fs/cgroup/job/memory.max", "300000\n"},
          {"/sys/fs/cgroup/job/memory.current", "100000\n"}},
         200000},
        {"v2: no limit anywhere",
         {{"/proc/meminfo", Meminfo},
          {"/proc/self/cgroup", "0::/\n"},
          {"/sys/fs/cgroup/memory.max", "max\n"}},
         Meminfo_Bytes},
        {"v2: usage past the limit leaves nothing",
         {{"/proc/meminfo", Meminfo},
          {"/proc/self/cgroup", "0::/\n"},
          {"/sys/fs/cgroup/memory.max", "4096\n"},
          {"/sys/fs/cgroup/memory.current", "8192\n"}},
         0},
        {"v1: the memory controller's limit, total inactive file cache not counted",
         {{"/proc/meminfo", Meminfo},
          {"/proc/self/cgroup", "5:cpu,cpuacct:/x\n4:memory:/box\n0::/\n"},
          {"/sys/fs/cgroup/memory/box/memory.limit_in_bytes", "2000000\n"},
          {"/sys/fs/cgroup/memory/box/memory.usage_in_bytes", "900000\n"},
          {"/sys/fs/cgroup/memory/box/memory.stat",
           "inactive_file 5\ntotal_inactive_file 400000\n"},
          {"/sys/fs/cgroup/memory/memory.limit_in_bytes", "9223372036854771712\n"}},
         1500000},
        {"v1: a level of another namespace is skipped, the visible root counts",
         {{"/proc/meminfo", Meminfo},
          {"/proc/self/cgroup", "4:memory:/elsewhere/deep\n"},
          {"/sys/fs/cgroup/memory/memory.limit_in_bytes", "700000\n"},
          {"/sys/fs/cgroup/memory/memory.usage_in_bytes", "200000\n"}},
         500000},
        {"a cgroup limit without MemAvailable",
         {{"/proc/self/cgroup", "0::/\n"},
          {"/sys/fs/cgroup/memory.max", "65536\n"},
          {"/sys/fs/cgroup/memory.current", "0\n"}},
         65536},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const cFake_Root root(c.Files);
        EXPECT_EQ(platform::Available_Memory_Under(root.Root), c.Expected);
    }
}

TEST(AvailableMemory, ThisMachineHasSome)
{
    const auto available = platform::Available_Memory_Real();
    ASSERT_TRUE(available.has_value());
    EXPECT_GT(*available, 0u);
}

// The room under an address-space limit: the limit less what the process has mapped (VmSize,
// written after a tab), none without a limit, never below 0.
TEST(AvailableAddressSpace, TheLimitLessWhatIsMapped)
{
    const cFake_Root root(
        cFiles{{"/proc/self/status", "Name:\tlinedrift-cli\nVmPeak:\t  204800 kB\n"
                                     "VmSize:\t  102400 kB\nVmRSS:\t    8000 kB\n"}});
    // VmPeak is twice VmSize in the file, so reading the wrong line would change the result:
    // 1073741824 - 104857600 = 968884224.
    constexpr uint64_t mapped = 102400ull * 1024;
    EXPECT_EQ(platform::Available_Address_Space_Under(root.Root, uint64_t{1} << 30),
              (uint64_t{1} << 30) - mapped);
    // With the limit at half the mapped size, a plain unsigned subtraction would wrap to a huge
    // number; 0 is expected.
    EXPECT_EQ(platform::Available_Address_Space_Under(root.Root, mapped / 2), 0u);
    EXPECT_FALSE(platform::Available_Address_Space_Under(root.Root, std::nullopt));
    const cFake_Root empty(cFiles{});
    // Without a status file the mapped size is unknown, so even a given limit yields no answer.
    EXPECT_FALSE(platform::Available_Address_Space_Under(empty.Root, uint64_t{1} << 30));
}

} // namespace
