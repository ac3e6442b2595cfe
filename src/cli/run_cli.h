#pragma once

#include <iosfwd>

// linedrift-cli: parses the arguments, runs the series as the window's Start button would and
// prints the results. Returns the exit code: 0 done, 1 a report was shown, 2 bad input (no run),
// 130 after a Ctrl-C.
int Run_Cli(int argc, const char* const* argv, std::ostream& out, std::ostream& err);
