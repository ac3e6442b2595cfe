#include "cli/output_file.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace cli {

namespace {

namespace fs = std::filesystem;

// The temporary files being written, for a signal handler that must remove them before it ends
// the program: it may read only lock-free atomics and fixed buffers. A slot's Path is written
// before Live is set and left alone until Live is cleared (sequentially consistent stores, so the
// handler never sees a live slot with a half-written path).
struct cTemporary_Slot {
    std::atomic<bool> Taken{false};
    std::atomic<bool> Live{false};
    char Path[PATH_MAX]{};
};
static_assert(std::atomic<bool>::is_always_lock_free);
std::array<cTemporary_Slot, 4> Temporary_Slots;

int Take_Slot()
{
    for (size_t i = 0; i < Temporary_Slots.size(); ++i) {
        if (!Temporary_Slots[i].Taken.exchange(true)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::string Quoted(const std::string& path)
{
    return "'" + path + "'";
}

// The folder a path's file lies in, and its name there (empty when the path ends with '/').
std::pair<fs::path, std::string> Folder_And_Name(const std::string& path)
{
    const fs::path file(path);
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    return {folder, file.filename().string()};
}

// Why the folder cannot take a new file named `name`, or empty.
std::string Folder_Problem(const cOutput_Target& target, const fs::path& folder,
                           const std::string& name)
{
    const std::string prefix = target.Option + ": " + Quoted(target.Path) + " cannot be written: ";
    struct stat status {};
    if (stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        return prefix + "no folder " + Quoted(folder.string());
    }
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
        return prefix + "the folder " + Quoted(folder.string()) + " is not writable (" +
               std::strerror(errno) + ")";
    }
    const long name_max = pathconf(folder.c_str(), _PC_NAME_MAX);
    if ((name_max > 0 && name.size() > static_cast<size_t>(name_max)) ||
        target.Path.size() >= PATH_MAX) {
        return prefix + "its name is longer than its file system allows (" +
               std::to_string(name_max > 0 ? name_max : NAME_MAX) + " bytes)";
    }
    return {};
}

// What a path names, for a refusal whatever --force: empty for a file or a symlink.
const char* Kind_Refused(mode_t mode)
{
    if (S_ISDIR(mode)) {
        return "a directory";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
    return nullptr;
}

// The ways a target is known: its path in a normal form (the folder's real path and the name),
// and the device and inode of what the path names and of what it leads to.
struct cIdentity {
    std::string Path;
    std::vector<std::pair<dev_t, ino_t>> Files;
};

cIdentity Identity_Of(const cOutput_Target& target)
{
    cIdentity identity;
    struct stat status {};
    if (target.Is_Stdout()) {
        if (fstat(STDOUT_FILENO, &status) == 0) {
            identity.Files.emplace_back(status.st_dev, status.st_ino);
        }
        return identity;
    }
    const auto [folder, name] = Folder_And_Name(target.Path);
    std::error_code error;
    const fs::path real_folder = fs::weakly_canonical(fs::absolute(folder, error), error);
    identity.Path = (real_folder / name).string();
    if (lstat(target.Path.c_str(), &status) == 0) {
        identity.Files.emplace_back(status.st_dev, status.st_ino);
    }
    if (stat(target.Path.c_str(), &status) == 0) {
        identity.Files.emplace_back(status.st_dev, status.st_ino);
    }
    return identity;
}

bool Same(const cIdentity& a, const cIdentity& b)
{
    if (!a.Path.empty() && a.Path == b.Path) {
        return true;
    }
    for (const auto& file : a.Files) {
        for (const auto& other : b.Files) {
            if (file == other) {
                return true;
            }
        }
    }
    return false;
}

std::string Name_Of(const cOutput_Target& target)
{
    return target.Is_Stdout() ? "standard output" : target.Option + " " + Quoted(target.Path);
}

// A name for the temporary file that no one else picks: random, hidden, short enough for any
// file system.
std::string Temporary_Name()
{
    static std::mt19937_64 generator{std::random_device{}()};
    char name[40];
    std::snprintf(name, sizeof name, ".linedrift-%016llx.tmp",
                  static_cast<unsigned long long>(generator()));
    return name;
}

} // namespace

cOutput_Target Stdout_Target()
{
    return {"standard output", "-"};
}

std::string Output_Problem(const cOutput_Target& target, bool force)
{
    if (target.Is_Stdout()) {
        return {};
    }
    const auto [folder, name] = Folder_And_Name(target.Path);
    if (name.empty() || name == "." || name == "..") {
        return target.Option + ": " + Quoted(target.Path) + " names a directory, not a file";
    }
    struct stat status {};
    if (lstat(target.Path.c_str(), &status) == 0) {
        if (const char* kind = Kind_Refused(status.st_mode)) {
            return target.Option + ": " + Quoted(target.Path) + " is " + kind + ", not a file";
        }
        if (!force) {
            return target.Option + ": " + Quoted(target.Path) + " exists (--force replaces it)";
        }
    }
    return Folder_Problem(target, folder, name);
}

std::string Same_File_Problem(const std::vector<cOutput_Target>& targets)
{
    std::vector<cIdentity> identities;
    identities.reserve(targets.size());
    for (const cOutput_Target& target : targets) {
        identities.push_back(Identity_Of(target));
    }
    for (size_t i = 0; i < targets.size(); ++i) {
        for (size_t j = i + 1; j < targets.size(); ++j) {
            if (Same(identities[i], identities[j])) {
                return Name_Of(targets[i]) + " and " + Name_Of(targets[j]) + " are the same file";
            }
        }
    }
    return {};
}

cOutput_File::cOutput_File(cOutput_Target target, bool force)
    : Target(std::move(target)), Force(force)
{
}

cOutput_File::~cOutput_File()
{
    if (Fd >= 0) {
        close(Fd);
    }
    if (!Committed) {
        Remove_Temporary();
    }
}

bool cOutput_File::Fail(const std::string& reason)
{
    if (Failure.empty()) {
        Failure = Target.Option + ": cannot write " + Quoted(Target.Path) + ": " + reason;
    }
    if (Fd >= 0) {
        close(Fd);
    }
    Fd = -1;
    Remove_Temporary();
    return false;
}

void cOutput_File::Remove_Temporary()
{
    if (Slot < 0) {
        return;
    }
    if (Created) {
        unlink(Temporary_Path.c_str());
    }
    Created = false;
    Temporary_Slots[static_cast<size_t>(Slot)].Live.store(false);
    Temporary_Slots[static_cast<size_t>(Slot)].Taken.store(false);
    Slot = -1;
}

bool cOutput_File::Open()
{
    const fs::path folder = Folder_And_Name(Target.Path).first;
    Slot = Take_Slot();
    if (Slot < 0) {
        return Fail("too many files at once");
    }
    cTemporary_Slot& slot = Temporary_Slots[static_cast<size_t>(Slot)];
    for (int attempt = 0; attempt < 16; ++attempt) {
        Temporary_Path = (folder / Temporary_Name()).string();
        if (Temporary_Path.size() >= sizeof slot.Path) {
            return Fail(std::string("a temporary file beside it: ") + std::strerror(ENAMETOOLONG));
        }
        std::memcpy(slot.Path, Temporary_Path.c_str(), Temporary_Path.size() + 1);
        // Registered before it exists, so that no signal finds it unregistered.
        slot.Live.store(true);
        Fd = open(Temporary_Path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (Fd >= 0) {
            Created = true;
            return true;
        }
        slot.Live.store(false);
        if (errno != EEXIST) {
            return Fail(std::string("a temporary file beside it: ") + std::strerror(errno));
        }
    }
    return Fail(std::string("a temporary file beside it: ") + std::strerror(EEXIST));
}

bool cOutput_File::Write(std::string_view bytes)
{
    if (!Failure.empty() || Committed) {
        return false;
    }
    if (Fd < 0 && !Open()) {
        return false;
    }
    while (!bytes.empty()) {
        const ssize_t written = write(Fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Fail(std::strerror(errno));
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

bool cOutput_File::Commit()
{
    if (!Failure.empty() || Committed) {
        return false;
    }
    if (Fd < 0 && !Open()) { // an empty file
        return false;
    }
    // On the disk before it takes the target's name: a crash leaves the old file or the new.
    if (fsync(Fd) != 0 && errno != EINVAL) {
        return Fail(std::strerror(errno));
    }
    const int fd = Fd;
    Fd = -1;
    if (close(fd) != 0) {
        return Fail(std::strerror(errno));
    }
    const char* from = Temporary_Path.c_str();
    const char* to = Target.Path.c_str();
    if (Force) {
        if (rename(from, to) != 0) {
            return Fail(std::strerror(errno));
        }
    } else {
        int result = renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
        if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // A file system without the refusing rename: a new link refuses to replace as well.
            result = link(from, to);
            if (result == 0) {
                unlink(from);
            }
        }
        if (result != 0 && errno == EEXIST) {
            Failure = Target.Option + ": " + Quoted(Target.Path) +
                      " appeared during the run and is kept (--force replaces it)";
            return Fail({});
        }
        if (result != 0) {
            return Fail(std::strerror(errno));
        }
    }
    Committed = true;
    Created = false;
    Temporary_Slots[static_cast<size_t>(Slot)].Live.store(false);
    Temporary_Slots[static_cast<size_t>(Slot)].Taken.store(false);
    Slot = -1;
    return true;
}

std::string Write_Output_File(const cOutput_Target& target, bool force, std::string_view bytes)
{
    cOutput_File file(target, force);
    if (file.Write(bytes)) {
        file.Commit();
    }
    return file.Error();
}

void Remove_Temporary_Outputs()
{
    for (cTemporary_Slot& slot : Temporary_Slots) {
        if (slot.Live.load()) {
            unlink(slot.Path);
        }
    }
}

} // namespace cli
