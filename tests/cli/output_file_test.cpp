// The output files of linedrift-cli are complete or untouched: refused before any run, written
// whole and renamed into place, never half-written, never through a link, never over a file that
// appeared during the run.

#include "cli/interrupt.h"
#include "cli/output_file.h"
#include "cli/run_cli.h"
#include "platform/services.h"
#include "support/bad_input.h"
#include "support/child_process.h"
#include "support/json_schema.h"
#include "support/scratch_folder.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace cli;

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct cScratch : cScratch_Folder {
    cScratch() : cScratch_Folder("linedrift_output_file") {}

    // The folder's entries, sorted: a temporary file left behind shows here.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(Folder)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

std::string Read_File(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Joined(std::vector<std::string> first,
                                const std::vector<std::string>& more)
{
    first.insert(first.end(), more.begin(), more.end());
    return first;
}

// A quick run with the analysis, so that both --csv and --plot apply.
const std::vector<std::string> Small_Run = {"lines", "--workers",   "2",    "--grid-values",
                                            "6",     "--grid-step", "1000", "--analysis"};

// A run that lasts until it is cancelled: the reference sweep of the default grid.
const std::vector<std::string> Long_Run = {
    "intersections", "--engine", "reference", "--workers", "2", "--runs", "3", "--json"};

TEST(CliOutputFile, RefusedBeforeAnyRunWithTheReason)
{
    const cScratch scratch;
    std::ofstream(scratch.Path("old.csv")) << "keep";
    std::ofstream(scratch.Path("old.svg")) << "keep";
    fs::create_directory(scratch.Path("dir.svg"));
    ASSERT_EQ(mkfifo(scratch.Path("fifo.svg").c_str(), 0666), 0);
    fs::create_symlink("nowhere", scratch.Path("dangling.svg"));
    fs::create_hard_link(scratch.Path("old.csv"), scratch.Path("hard.svg"));
    const std::vector<std::string> before = scratch.Names();
    const std::string long_name = scratch.Path(std::string(256, 'n') + ".svg");
    const std::vector<cBad_Input> outputs = {
        {{"--csv", scratch.Path("old.csv")},
         "--csv: '" + scratch.Path("old.csv") + "' exists (--force replaces it)"},
        {{"--plot", scratch.Path("old.svg")},
         "--plot: '" + scratch.Path("old.svg") + "' exists (--force replaces it)"},
        {{"--plot", scratch.Path("dangling.svg")}, "exists (--force replaces it)"},
        {{"--csv", scratch.Path("dir.svg"), "--force"}, "' is a directory, not a file"},
        {{"--plot", scratch.Path("dir.svg"), "--force"}, "' is a directory, not a file"},
        {{"--plot", scratch.Path("fifo.svg"), "--force"}, "' is a FIFO, not a file"},
        {{"--csv", "/dev/null", "--force"}, "--csv: '/dev/null' is a device, not a file"},
        {{"--csv", scratch.Path("none/a.csv")},
         "cannot be written: no folder '" + scratch.Path("none") + "'"},
        {{"--plot", long_name},
         "cannot be written: its name is longer than its file system allows"},
        {{"--csv", scratch.Path("a.svg"), "--plot", scratch.Folder.string() + "/./a.svg"},
         "--csv '" + scratch.Path("a.svg") + "' and --plot '" + scratch.Folder.string() +
             "/./a.svg' are the same file"},
        {{"--csv", scratch.Path("old.csv"), "--plot", scratch.Path("hard.svg"), "--force"},
         "are the same file"},
        {{"--csv", "/dev/stdout", "--force", "--json"},
         "--csv '/dev/stdout' and standard output are the same file"},
        {{"--csv", "-", "--json"},
         "--csv -: the CSV goes to standard output, where --json would go too"},
    };
    std::vector<cBad_Input> cases;
    cases.reserve(std::size(outputs));
    for (const cBad_Input& c : outputs) {
        cases.push_back({Joined(Small_Run, c.Arguments), c.Named});
    }
    Expect_Refused(cases, [&](const cChild_Result& result) {
        EXPECT_EQ(result.Err.rfind("linedrift-cli: ", 0), 0u) << result.Err;
        EXPECT_EQ(scratch.Names(), before) << "nothing created, nothing removed";
        EXPECT_EQ(Read_File(scratch.Path("old.csv")), "keep");
        EXPECT_EQ(Read_File(scratch.Path("old.svg")), "keep");
    });
}

// A refusal for memory comes after the files' checks and before anything is written: the old
// file that --force would replace is still whole.
TEST(CliOutputFile, MemoryRefusalLeavesTheOldFile)
{
    const cScratch scratch;
    const std::string old = scratch.Path("old.csv");
    std::ofstream(old) << "keep";
    platform::cServices services;
    services.Available_Memory = [] { return std::optional<uint64_t>(1000); };
    const platform::cScoped_Services scope(std::move(services));
    const char* argv[] = {"linedrift-cli", "intersections", "--workers", "2",
                          "--csv",         old.c_str(),     "--force"};
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(Run_Cli(static_cast<int>(std::size(argv)), argv, out, err), 2);
    EXPECT_NE(err.str().find("of memory"), std::string::npos) << err.str();
    EXPECT_EQ(Read_File(old), "keep");
    EXPECT_EQ(scratch.Names(), std::vector<std::string>{"old.csv"});
}

// Runs `script` as root of a user namespace with mounts of its own: "$1" is linedrift-cli, "$2"
// the scratch folder. Skips the test when no such namespace can be made.
cChild_Result Run_In_Own_Mounts(const cScratch& scratch, const std::string& script)
{
    const cChild_Result probe = Run_Shell_Process("unshare -rm true");
    if (probe.Exit_Code != 0) {
        return {};
    }
    cChild_Process child({"-c", "exec unshare -rm sh -c '" + script + "' sh \"$1\" \"$2\"", "sh",
                          LINEDRIFT_CLI_PATH, scratch.Folder.string()},
                         cStdout::Pipe, "sh");
    return child.Finish();
}

// Root may write into any folder; a read-only file system refuses even root, as CI runs.
TEST(CliOutputFile, ReadOnlyFolderIsRefusedEvenForRoot)
{
    const cScratch scratch;
    fs::create_directory(scratch.Path("ro"));
    const cChild_Result result = Run_In_Own_Mounts(
        scratch, "mount --bind \"$2/ro\" \"$2/ro\" && mount -o remount,bind,ro \"$2/ro\" && "
                 "\"$1\" lines --workers 2 --csv \"$2/ro/a.csv\"");
    if (result.Exit_Code == -1) {
        GTEST_SKIP() << "no user namespace with its own mounts can be made here";
    }
    EXPECT_EQ(result.Exit_Code, 2) << result.Err;
    EXPECT_EQ(result.Out, "");
    EXPECT_EQ(result.Err.substr(0, result.Err.find('\n')),
              "linedrift-cli: --csv: '" + scratch.Path("ro/a.csv") +
                  "' cannot be written: the folder '" + scratch.Path("ro") +
                  "' is not writable (Read-only file system)");
}

// A full disk under the files: each failure is reported once under its own name, stdout's JSON
// is whole, the old file is untouched and no partial file is left.
TEST(CliOutputFile, FullDiskLeavesTheOldFileAndNoPartialOne)
{
    const cScratch scratch;
    fs::create_directory(scratch.Path("disk"));
    const cChild_Result result = Run_In_Own_Mounts(
        scratch, "mount -t tmpfs -o size=16k none \"$2/disk\" && cd \"$2/disk\" && "
                 "echo keep > old.csv && (cat /dev/zero > fill 2>/dev/null; true) && "
                 "\"$1\" lines --workers 2 --grid-values 6 --grid-step 1000 --analysis "
                 "--top 20 --json --csv old.csv --plot new.svg --force; echo \"exit $?\" >&2; "
                 "ls -A; cat old.csv");
    if (result.Exit_Code == -1) {
        GTEST_SKIP() << "no user namespace with its own mounts can be made here";
    }
    const std::string csv_error =
        "linedrift-cli: --csv: cannot write 'old.csv': No space left on device\n";
    const std::string plot_error =
        "linedrift-cli: --plot: cannot write 'new.svg': No space left on device\n";
    EXPECT_EQ(result.Err, csv_error + plot_error + "exit 74\n");
    const size_t json_end = result.Out.find("}\n") + 2;
    ASSERT_NE(json_end, std::string::npos + 2) << result.Out;
    EXPECT_EQ(Parse_Valid_Json(result.Out.substr(0, json_end))["runs"].size(), 1u);
    EXPECT_EQ(result.Out.substr(json_end), "fill\nold.csv\nkeep\n");
}

// The first signal cancels the run and its results so far are still written, whole.
TEST(CliOutputFile, FirstSignalWritesTheResultsSoFar)
{
    const cScratch scratch;
    cChild_Process child(Joined(Long_Run, {"--top", "3", "--csv", scratch.Path("a.csv")}));
    ASSERT_TRUE(child.Wait_For_Interrupt_Handler(std::chrono::seconds(5)));
    kill(child.Pid_Of(), SIGINT);
    const cChild_Result result = child.Finish(std::chrono::seconds(10));
    EXPECT_EQ(result.Exit_Code, 130) << result.Err;
    const json top = Parse_Valid_Json(result.Out)["runs"][0]["top"];
    const std::string csv = Read_File(scratch.Path("a.csv"));
    ASSERT_EQ(std::count(csv.begin(), csv.end(), '\n'), 1 + static_cast<long>(top.size())) << csv;
    EXPECT_EQ(csv.substr(csv.size() - 2), "\r\n");
    EXPECT_EQ(scratch.Names(), std::vector<std::string>{"a.csv"});
}

// A file or symlink that appears at the target during the run is kept, and the run says so.
TEST(CliOutputFile, FileThatAppearedDuringTheRunIsKept)
{
    const cScratch scratch;
    const std::string csv = scratch.Path("a.csv");
    const std::string svg = scratch.Path("a.svg");
    cChild_Process child(
        Joined(Long_Run, {"--analysis", "--sample", "0", "--csv", csv, "--plot", svg}));
    ASSERT_TRUE(child.Wait_For_Interrupt_Handler(std::chrono::seconds(5)));
    std::ofstream(csv) << "theirs";
    std::ofstream(scratch.Path("target")) << "target";
    fs::create_symlink("target", svg);
    kill(child.Pid_Of(), SIGTERM);
    const cChild_Result result = child.Finish(std::chrono::seconds(10));
    EXPECT_EQ(result.Exit_Code, 74);
    EXPECT_EQ(result.Err, "linedrift-cli: --csv: '" + csv +
                              "' appeared during the run and is kept (--force replaces it)\n"
                              "linedrift-cli: --plot: '" +
                              svg +
                              "' appeared during the run and is kept (--force replaces it)\n");
    EXPECT_EQ(Parse_Valid_Json(result.Out)["runs"].size(), 1u) << "stdout is whole";
    EXPECT_EQ(Read_File(csv), "theirs");
    EXPECT_TRUE(fs::is_symlink(svg));
    EXPECT_EQ(Read_File(scratch.Path("target")), "target");
    EXPECT_EQ(scratch.Names(), (std::vector<std::string>{"a.csv", "a.svg", "target"}));
}

// --force replaces the symlink itself, never the file it points to; a new file's mode is 0666
// less the umask.
TEST(CliOutputFile, ForceReplacesASymlinkWithAFileOfTheUmasksMode)
{
    const cScratch scratch;
    std::ofstream(scratch.Path("target")) << "target";
    fs::create_symlink("target", scratch.Path("link.csv"));
    const mode_t previous = umask(027);
    const cChild_Result result =
        Run_Cli_Process(Joined(Small_Run, {"--csv", scratch.Path("link.csv"), "--force"}));
    umask(previous);
    EXPECT_EQ(result.Exit_Code, 0) << result.Err;
    EXPECT_EQ(Read_File(scratch.Path("target")), "target");
    EXPECT_FALSE(fs::is_symlink(scratch.Path("link.csv")));
    EXPECT_EQ(Read_File(scratch.Path("link.csv")).rfind("run,rank,worker,", 0), 0u);
    struct stat status {};
    ASSERT_EQ(stat(scratch.Path("link.csv").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    EXPECT_EQ(scratch.Names(), (std::vector<std::string>{"link.csv", "target"}));
}

// With --csv - the CSV is stdout's only content; a closed pipe there is exit 74 with its
// message, and the files are still written.
TEST(CliOutputFile, StdoutCarriesTheCsvAndAClosedPipeStillWritesTheFiles)
{
    const cScratch scratch;
    const cChild_Result to_stdout = Run_Cli_Process(Joined(Small_Run, {"--csv", "-"}));
    EXPECT_EQ(to_stdout.Exit_Code, 0) << to_stdout.Err;
    EXPECT_EQ(to_stdout.Out.rfind("run,rank,worker,", 0), 0u) << to_stdout.Out;
    EXPECT_EQ(std::count(to_stdout.Out.begin(), to_stdout.Out.end(), '\n'), 2);

    for (const bool as_json : {false, true}) {
        SCOPED_TRACE(as_json ? "json" : "text");
        const std::string csv = scratch.Path(as_json ? "json.csv" : "text.csv");
        std::vector<std::string> arguments = Joined(Small_Run, {"--csv", csv});
        if (as_json) {
            arguments.push_back("--json");
        }
        const cChild_Result result = Run_Cli_Process(arguments, cStdout::Broken_Pipe);
        EXPECT_EQ(result.Exit_Code, 74);
        EXPECT_EQ(result.Err,
                  "linedrift-cli: cannot write the results to standard output: Broken pipe\n");
        EXPECT_EQ(Read_File(csv).rfind("run,rank,worker,", 0), 0u);
    }
}

// With no run no file is made, and the message says why.
TEST(CliOutputFile, NoRunWritesNoFile)
{
    const cScratch scratch;
    const cChild_Result result =
        Run_Cli_Process(Joined(Small_Run, {"--runs", "0", "--csv", scratch.Path("a.csv")}));
    EXPECT_EQ(result.Exit_Code, 0);
    EXPECT_EQ(result.Err, "linedrift-cli: --csv '" + scratch.Path("a.csv") +
                              "' is not written: no run was asked for (--runs 0)\n");
    EXPECT_TRUE(scratch.Names().empty());
    const cChild_Result to_stdout =
        Run_Cli_Process(Joined(Small_Run, {"--runs", "-1", "--csv", "-"}));
    EXPECT_EQ(to_stdout.Exit_Code, 0);
    EXPECT_EQ(to_stdout.Out, "");
    EXPECT_EQ(to_stdout.Err,
              "linedrift-cli: --csv '-' is not written: no run was asked for (--runs -1)\n");
}

// A second signal while a file is written ends the program at once, and neither the old file
// nor a partial one is touched or left.
TEST(CliOutputFile, SecondSignalRemovesTheTemporaryFile)
{
    // Forked, so that the child writes into this test's folder.
    GTEST_FLAG_SET(death_test_style, "fast");
    const cScratch scratch;
    const std::string old = scratch.Path("old.csv");
    std::ofstream(old) << "keep";
    EXPECT_EXIT(
        {
            std::atomic<uint8_t> cancel_flag{0};
            const cInterrupt_Handler handler(cancel_flag);
            cOutput_File file({"--csv", old}, true);
            file.Write("run,rank\r\n1,");
            std::raise(SIGTERM);
            std::raise(SIGTERM);
        },
        testing::ExitedWithCode(128 + SIGTERM), "");
    EXPECT_EQ(Read_File(old), "keep");
    EXPECT_EQ(scratch.Names(), std::vector<std::string>{"old.csv"});
}

} // namespace
