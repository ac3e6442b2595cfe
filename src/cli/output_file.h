#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cli {

// The files linedrift-cli writes its results to are complete or untouched. Each is checked before
// any run; at the end it is written whole to a temporary file in its own folder (mode 0666 less
// the umask), flushed to the disk, and only then renamed into place: without --force by a rename
// that refuses to replace (a file that appeared during the run is kept), with --force by one that
// replaces the file or the symlink itself, never writing through a link. A failure, a full disk or
// a second signal leaves no partial file and the old one as it was.

// An output: the option that names it and its path; the path "-" is standard output.
struct cOutput_Target {
    std::string Option;
    std::string Path;

    bool Is_Stdout() const { return Path == "-"; }
};

// The target that stands for standard output in Same_File_Problem.
cOutput_Target Stdout_Target();

// Why `target` cannot be written, or empty when it can (standard output always can). Refused
// whatever `force`: a directory, a FIFO, a socket or a device, a name too long for its file system,
// a folder that is missing or not writable; without `force` also anything that exists (a symlink
// too, dangling or not).
std::string Output_Problem(const cOutput_Target& target, bool force);

// Why two of `targets` are one file, or empty: the same path however spelled, or the same device
// and inode (a hard link, a symlink's target, the file standard output goes to).
std::string Same_File_Problem(const std::vector<cOutput_Target>& targets);

// One output file as it is written. Write appends to the temporary file (created by its first
// call), Commit renames it into place; destroyed uncommitted, it removes the temporary file. After
// a failure the calls do nothing more and return false, and Error() says what failed, naming the
// option and the path.
class cOutput_File {
public:
    cOutput_File(cOutput_Target target, bool force);
    ~cOutput_File();
    cOutput_File(const cOutput_File&) = delete;
    cOutput_File& operator=(const cOutput_File&) = delete;

    bool Write(std::string_view bytes);
    bool Commit();
    const std::string& Error() const { return Failure; }

private:
    bool Open();
    bool Fail(const std::string& reason);
    void Remove_Temporary();

    cOutput_Target Target;
    bool Force;
    int Fd = -1;
    int Slot = -1; // the temporary file's entry for Remove_Temporary_Outputs
    std::string Temporary_Path;
    bool Created = false; // the temporary file exists and is this object's to remove
    bool Committed = false;
    std::string Failure;
};

// Writes `bytes` as the whole file of `target` (not standard output). Returns the error, or empty.
std::string Write_Output_File(const cOutput_Target& target, bool force, std::string_view bytes);

// Removes every temporary file being written. Async-signal-safe: for a handler that ends the
// program at once.
void Remove_Temporary_Outputs();

} // namespace cli
