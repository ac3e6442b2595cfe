#include "cli/run_cli.h"

#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>

using namespace cli;

namespace {

// Where several apply, the first of these wins: a failed write (74), 128 + the signal that cut
// the series short, a report or a fault (1), done (0). Bad input (2) ends before any of them.
TEST(CliExitCode, FirstThatAppliesWins)
{
    struct cCase {
        cExit_Facts Facts;
        int Expected;
    };
    const cCase cases[] = {
        {{}, 0},
        {{.Report = true}, 1},
        {{.Signal = SIGINT, .Signal_Cut_Series = true}, 130},
        {{.Signal = SIGTERM, .Signal_Cut_Series = true, .Report = true}, 143},
        {{.Signal = SIGHUP, .Signal_Cut_Series = true}, 129},
        {{.Signal = SIGTERM, .Signal_Cut_Series = false}, 0}, // came after the last run
        {{.Signal = SIGTERM, .Signal_Cut_Series = false, .Report = true}, 1},
        {{.Write_Error = ENOSPC}, 74},
        {{.Write_Error = EBADF, .Signal = SIGINT, .Signal_Cut_Series = true, .Report = true}, 74},
    };
    for (const cCase& c : cases) {
        EXPECT_EQ(Exit_Code(c.Facts), c.Expected)
            << c.Facts.Write_Error << " " << c.Facts.Signal << " " << c.Facts.Signal_Cut_Series
            << " " << c.Facts.Report;
    }
}

TEST(CliExitCode, ASignalCutsTheSeriesOnlyIfItTookARunOrWhatFollowed)
{
    cRun_Result done;
    cRun_Result cancelled;
    cancelled.Cancelled = true;
    EXPECT_FALSE(Signal_Cut_Series({done, done}, 2)) << "after the last run";
    EXPECT_TRUE(Signal_Cut_Series({done, cancelled}, 2)) << "during the last run";
    EXPECT_TRUE(Signal_Cut_Series({done}, 3)) << "between two runs";
    EXPECT_FALSE(Signal_Cut_Series({}, 0)) << "no run asked for";
    EXPECT_FALSE(Signal_Cut_Series({}, -5));
}

} // namespace
