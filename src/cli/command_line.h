#pragma once

#include "core/analysis.h"
#include "core/mode.h"
#include "core/question.h"
#include "search/thread_deviation_lines.h"

#include <cstdint>
#include <optional>
#include <string>

namespace cli {
using namespace core;
using namespace search;

// What linedrift-cli was asked to do.
struct cCommand_Line {
    cMode Mode = cMode::Lines;
    // The number of runs as typed; the series converts it like the window's edit box.
    std::string Runs_Text = "1";
    // The worker count to run with, as on a machine with Workers + 1 processors.
    std::optional<uint32_t> Workers;
    bool Tone = false;
    bool Json = false;
    cIntersection_Engine Engine = cIntersection_Engine::Fast;
    // --analysis and its options.
    bool Analysis = false;
    cAnalysis_Options Analysis_Options;
    // --plot: the file the last run's figure goes to (empty: none).
    std::string Plot_Path;
    // --report: the file the last run's report page goes to (empty: none).
    std::string Report_Path;
    // T of the worst-T lists, 1 to 1000.
    uint32_t Top = 1;
    // The file for the runs' lists as CSV ("-": stdout, instead of the text output), and whether
    // an existing file (or symlink) may be replaced.
    std::optional<std::string> Csv_Path;
    bool Force = false;
    // The precision and the grid of every run.
    cQuestion Question;
};

struct cParsed_Command_Line {
    enum class cOutcome { Run, Help, Version, Bad_Input };
    cOutcome Outcome = cOutcome::Run;
    cCommand_Line Options;
    // For Bad_Input: one line that names the bad text.
    std::string Error;
};

// Reads the arguments (argv[0] is the program). Never throws for bad input and never prints.
cParsed_Command_Line Parse_Command_Line(int argc, const char* const* argv);

// The usage text that --help prints and that follows an error.
std::string Usage();

// The line that --version prints: the program's name and the project's version.
std::string Version_Text();

} // namespace cli
