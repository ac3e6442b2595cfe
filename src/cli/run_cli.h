#pragma once

#include "cli/terminal_view.h"

#include <cstdint>
#include <iosfwd>
#include <vector>

namespace cli {
using namespace core;
using namespace search;
using namespace run;

// The exit codes of linedrift-cli. Where several apply, the first of these wins: a failed write
// of the results, 128 + the number of the signal that cut the series short (130 Ctrl-C, 143
// SIGTERM, 129 SIGHUP), bad input, a report or a fault.
inline constexpr int Exit_Done = 0;
inline constexpr int Exit_Report = 1;        // a deviation over the tolerance, or a fault
inline constexpr int Exit_Bad_Input = 2;     // nothing was run
inline constexpr int Exit_Write_Failed = 74; // EX_IOERR: the results could not be written

// What the exit code is decided on, once the series has ended and the results are out.
struct cExit_Facts {
    int Write_Error = 0;            // error number of a failed write of the results, or 0
    int Signal = 0;                 // the first of SIGINT, SIGTERM, SIGHUP that came, or 0
    bool Signal_Cut_Series = false; // it cancelled a run or kept later runs from running
    bool Report = false;            // a report was shown or a fault ended the series
};
int Exit_Code(const cExit_Facts& facts);

// Whether a signal that came during the series took something away from it: it cancelled one of
// the completed runs, or fewer runs completed than were asked for.
bool Signal_Cut_Series(const std::vector<cRun_Result>& runs, int32_t requested);

// linedrift-cli: parses the arguments, runs the series as the window's Start button would and
// prints the results. Returns the exit code.
int Run_Cli(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

} // namespace cli
