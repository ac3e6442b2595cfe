/*
 * Works out how much memory and address space the process can still take, and sets the malloc and
 * thread-stack limits that keep its use down. Available memory starts from /proc/meminfo and is
 * lowered by the memory cgroups named in /proc/self/cgroup: Hierarchy_Room climbs the levels,
 * Level_Room measures one, and Least merges the results. Throughout, an empty optional means that
 * no bound is known, while 0 means that nothing is left. The measuring functions keep no state and
 * read the files anew on each call.
 */
#include "platform/memory.h"

#include "platform/system.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <malloc.h>
#include <pthread.h>
#include <sstream>
#include <string_view>
#include <sys/resource.h>
#include <vector>

namespace platform {

namespace {

// v1 writes "no limit" as the largest page-aligned 63-bit value; anything this large is none.
constexpr uint64_t No_Limit = uint64_t{1} << 62;

// Empty only when the file cannot be opened; an empty file gives "". Reading to the end of the
// stream needs no file size, which /proc does not report.
std::optional<std::string> Read_File(const std::string& path)
{
    std::ifstream file(path);
    if (!file) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The whole text must be one number once trailing spaces and newlines are gone: "4096\n" gives
// 4096, while "max", "" and a value beyond 64 bits give none.
std::optional<uint64_t> Parse_Number(std::string_view text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.remove_suffix(1);
    }
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<uint64_t> Read_Number(const std::string& path)
{
    const auto text = Read_File(path);
    return text ? Parse_Number(*text) : std::nullopt;
}

// The value of "key value" (with an optional unit after it) in a file of such lines.
std::optional<uint64_t> Keyed_Value(const std::string& text, std::string_view key)
{
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const std::string_view view = line;
        // The key must be followed by a separator, so a longer key that merely begins with it does
        // not match. The size test comes first and keeps the index in range.
        if (view.size() > key.size() && view.substr(0, key.size()) == key &&
            (view[key.size()] == ' ' || view[key.size()] == ':')) {
            std::string_view rest = view.substr(key.size() + 1);
            while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) {
                rest.remove_prefix(1);
            }
            // Cuts the unit off: "MemAvailable:   2048 kB" leaves "2048". Without a space, find
            // returns npos and the rest stays whole.
            rest = rest.substr(0, rest.find(' '));
            return Parse_Number(rest);
        }
    }
    return std::nullopt;
}

// The room left below the limit of one cgroup level, or empty when it has none.
std::optional<uint64_t> Level_Room(const std::string& directory, const char* limit_file,
                                   const char* usage_file, std::string_view inactive_key)
{
    const auto limit_text = Read_File(directory + "/" + limit_file);
    if (!limit_text) {
        return std::nullopt;
    }
    const auto limit = Parse_Number(*limit_text); // v2 writes "max" for no limit
    if (!limit || *limit >= No_Limit) {
        return std::nullopt;
    }
    // An unreadable usage counts as 0, which leaves the whole limit as room.
    uint64_t usage = Read_Number(directory + "/" + usage_file).value_or(0);
    if (const auto stat = Read_File(directory + "/memory.stat")) {
        // With a usage of 900 and 300 inactive, 600 count as used; under a limit of 1000 the room
        // is 400. The minimum keeps the unsigned subtraction from wrapping, as the two files are
        // read at different moments.
        usage -= std::min(usage, Keyed_Value(*stat, inactive_key).value_or(0));
    }
    // Usage can exceed the limit, and the difference would then wrap to a huge room.
    return *limit > usage ? *limit - usage : 0;
}

// The least room over the levels from the process's own cgroup `path` up to the hierarchy's
// root under `mount`. Levels that are not visible (another namespace) are skipped.
std::optional<uint64_t> Hierarchy_Room(const std::string& mount, std::string path,
                                       const char* limit_file, const char* usage_file,
                                       std::string_view inactive_key)
{
    std::optional<uint64_t> room;
    while (true) {
        // Without trailing slashes, each turn of the loop removes one whole component; a lone "/"
        // stays, as it marks the root.
        while (path.size() > 1 && path.back() == '/') {
            path.pop_back();
        }
        // For "/a/b" the loop reads mount/a/b, then mount/a, then the mount itself. A limit binds
        // all groups below it, so the smallest room counts.
        const std::string directory = path == "/" ? mount : mount + path;
        if (const auto level = Level_Room(directory, limit_file, usage_file, inactive_key)) {
            room = room ? std::min(*room, *level) : *level;
        }
        if (path == "/" || path.empty()) {
            break;
        }
        const size_t slash = path.rfind('/');
        path = slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
    }
    return room;
}

// An empty side gives way to the other. Comparing the optionals directly would rank empty below
// every number and lose the known bound.
std::optional<uint64_t> Least(std::optional<uint64_t> a, std::optional<uint64_t> b)
{
    if (a && b) {
        return std::min(*a, *b);
    }
    return a ? a : b;
}

} // namespace

void Return_Freed_Memory_Promptly()
{
    // glibc's default mmap threshold, made fixed: setting it ends the dynamic adjustment of both
    // thresholds.
    constexpr int Mmap_Threshold = 128 * 1024;
    mallopt(M_MMAP_THRESHOLD, Mmap_Threshold);
}

std::optional<uint64_t> Available_Memory_Under(const std::string& root)
{
    std::optional<uint64_t> available;
    if (const auto meminfo = Read_File(root + "/proc/meminfo")) {
        if (const auto kilobytes = Keyed_Value(*meminfo, "MemAvailable")) {
            // The kB of /proc/meminfo are units of 1024 bytes.
            available = *kilobytes * 1024;
        }
    }

    const auto cgroups = Read_File(root + "/proc/self/cgroup");
    if (!cgroups) {
        return available;
    }
    std::istringstream lines(*cgroups);
    std::string line;
    while (std::getline(lines, line)) {
        // "hierarchy-id:controllers:path"; v2 is "0::path".
        const size_t first = line.find(':');
        // Only the first two colons separate fields, so the path may contain more:
        // "5:cpu,memory:/a:b" has the path "/a:b".
        const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) {
            continue;
        }
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        if (line.compare(0, first, "0") == 0 && controllers.empty()) {
            // The second mount serves systems that run v1 and v2 side by side. A mount without the
            // limit files adds no bound.
            for (const char* mount : {"/sys/fs/cgroup", "/sys/fs/cgroup/unified"}) {
                available = Least(available, Hierarchy_Room(root + mount, path, "memory.max",
                                                            "memory.current", "inactive_file"));
            }
            continue;
        }
        // Split into whole names, so a controller whose name only contains "memory" is not taken
        // for it.
        std::vector<std::string> names;
        std::istringstream list(controllers);
        for (std::string name; std::getline(list, name, ',');) {
            names.push_back(name);
        }
        if (std::find(names.begin(), names.end(), "memory") != names.end()) {
            available =
                Least(available,
                      Hierarchy_Room(root + "/sys/fs/cgroup/memory", path, "memory.limit_in_bytes",
                                     "memory.usage_in_bytes", "total_inactive_file"));
        }
    }
    return available;
}

std::optional<uint64_t> Available_Memory_Real()
{
    return Available_Memory_Under("");
}

unsigned Malloc_Arena_Limit()
{
    // Never 0, which glibc would take as no fixed limit.
    return std::max(1u, Affinity_Processor_Count());
}

void Bound_Thread_Memory()
{
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) == 0) {
        // Where this fails the threads keep the default stack, which the estimate also allows.
        if (pthread_attr_setstacksize(&attributes, Thread_Stack_Bytes) == 0) {
            // Makes these attributes the default for threads created later without attributes of
            // their own; running threads keep their stacks.
            pthread_setattr_default_np(&attributes);
        }
        pthread_attr_destroy(&attributes);
    }
    // Set even when the stack size could not be.
    mallopt(M_ARENA_MAX, static_cast<int>(Malloc_Arena_Limit()));
}

std::optional<uint64_t> Available_Address_Space_Under(const std::string& root,
                                                      std::optional<uint64_t> limit)
{
    if (!limit) {
        return std::nullopt;
    }
    const auto status = Read_File(root + "/proc/self/status");
    if (!status) {
        return std::nullopt;
    }
    // VmSize counts mapped address space, resident or not, which is what RLIMIT_AS restricts. A
    // limit of 4 GiB with 1048576 kB mapped leaves 3 GiB.
    const auto mapped_kilobytes = Keyed_Value(*status, "VmSize");
    if (!mapped_kilobytes) {
        return std::nullopt;
    }
    const uint64_t mapped = *mapped_kilobytes * 1024;
    // A limit lowered after the mappings were made can lie below them; the result is then 0.
    return *limit > mapped ? *limit - mapped : 0;
}

std::optional<uint64_t> Available_Address_Space_Real()
{
    rlimit limit{};
    // The soft limit is the one the kernel enforces. A failed call is treated like no limit.
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return std::nullopt;
    }
    return Available_Address_Space_Under("", limit.rlim_cur);
}

} // namespace platform
