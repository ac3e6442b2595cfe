#include "cli/command_line.h"

#include "platform/convert.h"
#include "plot/plot.h"
#include "run/question_check.h"
#include "run/run_search.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace {

// The option texts as given; they are checked after the parser has accepted their shape, so
// that every number goes through the same strict conversion as the window's edit box.
struct cRaw_Arguments {
    std::string Mode;
    std::string Runs = "1";
    std::string Workers;
    std::string Engine = "fast";
    std::string Precision = "64";
    std::string Grid_Values = "60";
    std::string Grid_Step = "2160000";
    std::string Measure = "deviation";
    bool Tone = false;
    bool Json = false;
    bool Analysis = false;
    std::string Tail;
    std::string Sample;
    std::string Seed;
    std::string Plot;
    std::string Top = "1";
    std::string Csv;
    bool Force = false;
};

std::unique_ptr<CLI::App> Make_Parser(cRaw_Arguments& raw)
{
    auto app = std::make_unique<CLI::App>(
        "Measures how far 80-bit long double (or 64-bit double) arithmetic drifts on lines "
        "through the points of an integer grid, with the same runs as the window.",
        "linedrift-cli");
    app->add_option("MODE", raw.Mode,
                    "lines: every line through two grid points, its K and B, and the points "
                    "computed back from them;\nintersections: every pair of such lines, "
                    "intersected by two formulas")
        ->type_name("")
        ->required();
    app->add_option("--runs", raw.Runs,
                    "Number of runs of the series, an integer (default 1; 0 or less: no run)")
        ->type_name("N");
    app->add_option("--workers", raw.Workers,
                    "Worker threads, 1 to 128, as on a machine with N + 1 processors (default: "
                    "this machine's processors less one)")
        ->type_name("N");
    app->add_option("--engine", raw.Engine,
                    "Intersection engine: fast (default) or reference, the sweep as written; both "
                    "give the same results")
        ->type_name("reference|fast");
    app->add_option("--precision", raw.Precision,
                    "Significand bits of the arithmetic: 64, the x87 80-bit long double "
                    "(default), or 53, IEEE double")
        ->type_name("64|53");
    app->add_option("--grid-values", raw.Grid_Values,
                    "Grid values per axis, 2 to 100 (default 60): 0, D, 2D, ... (N - 1)D")
        ->type_name("N");
    app->add_option("--grid-step", raw.Grid_Step,
                    "Grid step D, 2 or more with N times D at most 2147483648 (default 2160000)")
        ->type_name("D");
    app->add_option("--measure", raw.Measure,
                    "What the intersections mode measures of each pair: deviation, the distance "
                    "between the two formulas' results (default); error-1 or error-2, that "
                    "formula's true error against the exact intersection")
        ->type_name("deviation|error-1|error-2");
    app->add_flag("--tone", raw.Tone, "Play the end-of-run tone (off otherwise)")
        ->disable_flag_override();
    app->add_flag("--json", raw.Json, "Print one JSON object with the exact results on stdout")
        ->disable_flag_override();
    app->add_flag("--analysis", raw.Analysis,
                  "Also compute the analysis: lines: the histogram of every check deviation by "
                  "binade; intersections: the exact tail of the worst binades and the count over "
                  "the tolerance; both: the heat map of the worst deviation per first point")
        ->disable_flag_override();
    app->add_option("--tail", raw.Tail,
                    "With --analysis: binades of the tail below the run's worst, 1 to 20 "
                    "(default 3)")
        ->type_name("B");
    app->add_option("--sample", raw.Sample,
                    "With --analysis: pairs of the sampled body, 0 to 100000000 (default 1000000)")
        ->type_name("M");
    app->add_option("--seed", raw.Seed, "With --analysis: the sample's seed (default 1)")
        ->type_name("S");
    app->add_option("--plot", raw.Plot,
                    "With --analysis: write the last run's pictures to FILE, PNG or SVG by its "
                    "extension")
        ->type_name("FILE");
    app->add_option("--top", raw.Top,
                    "The T largest deviations of each worker and of the run, with their exact "
                    "errors, 1 to 1000 (default 1)")
        ->type_name("T");
    app->add_option("--csv", raw.Csv,
                    "Write every run's worst-T list with the truths to FILE as comma-separated "
                    "values (an existing FILE only with --force)")
        ->type_name("FILE");
    app->add_flag("--force", raw.Force, "Let --csv and --plot replace an existing file")
        ->disable_flag_override();
    app->set_version_flag("--version", Version_Text(), "Print the program's version and exit");
    app->footer("Ctrl-C, SIGTERM and SIGHUP cancel the run and print what it found; a second "
                "signal ends at once.\nExit codes, the first that applies: 74 the results could "
                "not be written; 128 + the signal that cancelled a run (130 Ctrl-C, 143 SIGTERM, "
                "129 SIGHUP); 2 bad input (or a grid whose tables would not fit in memory), no "
                "run; 1 a deviation over the tolerance (or another fault) was reported; 0 done.");
    return app;
}

// The parser's messages may span lines; the error is one line.
std::string One_Line(std::string text)
{
    std::replace(text.begin(), text.end(), '\n', ' ');
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

cParsed_Command_Line Bad_Input(std::string error)
{
    cParsed_Command_Line parsed;
    parsed.Outcome = cParsed_Command_Line::cOutcome::Bad_Input;
    parsed.Error = One_Line(std::move(error));
    return parsed;
}

// An unsigned decimal integer, digits only, within [lowest, highest].
std::optional<uint64_t> Unsigned_Within(const std::string& text, uint64_t lowest, uint64_t highest)
{
    uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    if (text.empty() || result.ec != std::errc{} || result.ptr != end || value < lowest ||
        value > highest)
        return std::nullopt;
    return value;
}

// Why the figure cannot go to `path`, or empty when it can: a known extension, a writable
// folder, no file there unless `force`.
std::string Plot_Path_Problem(const std::string& path, bool force)
{
    if (!plot::Plot_Format_Of(path))
        return "--plot: '" + path + "' names neither a .png nor a .svg file";
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path file(path);
    const fs::file_status status = fs::status(file, error);
    if (fs::exists(status)) {
        if (fs::is_directory(status))
            return "--plot: '" + path + "' is a folder";
        if (!force)
            return "--plot: '" + path + "' exists (--force overwrites it)";
        if (access(path.c_str(), W_OK) != 0)
            return "--plot: '" + path + "' cannot be written";
        return {};
    }
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    if (!fs::is_directory(folder, error) || access(folder.c_str(), W_OK | X_OK) != 0)
        return "--plot: '" + path + "' cannot be written (no writable folder '" + folder.string() +
               "')";
    return {};
}

} // namespace

cParsed_Command_Line Parse_Command_Line(int argc, const char* const* argv)
{
    // The parser's own message for "--json=1" does not show what was typed.
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--")
            break;
        for (const std::string_view flag : {"--json=", "--tone=", "--analysis=", "--force="})
            if (argument.starts_with(flag))
                return Bad_Input("'" + std::string(argument) + "': " +
                                 std::string(flag.substr(0, flag.size() - 1)) + " takes no value");
    }

    cRaw_Arguments raw;
    auto app = Make_Parser(raw);
    try {
        app->parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        cParsed_Command_Line parsed;
        parsed.Outcome = cParsed_Command_Line::cOutcome::Help;
        return parsed;
    } catch (const CLI::CallForVersion&) {
        cParsed_Command_Line parsed;
        parsed.Outcome = cParsed_Command_Line::cOutcome::Version;
        return parsed;
    } catch (const CLI::RequiredError&) {
        return Bad_Input("missing MODE: lines or intersections");
    } catch (const CLI::ParseError& error) {
        return Bad_Input(error.what());
    }

    cParsed_Command_Line parsed;
    cCommand_Line& options = parsed.Options;
    if (raw.Mode == "lines")
        options.Mode = 0;
    else if (raw.Mode == "intersections")
        options.Mode = 1;
    else
        return Bad_Input("unknown MODE '" + raw.Mode + "': lines or intersections");

    try {
        (void)platform::Str_To_Int(raw.Runs);
    } catch (const platform::cConvert_Error& error) {
        return Bad_Input(std::string("--runs: ") + error.what());
    }
    options.Runs_Text = raw.Runs;

    if (app->count("--workers") != 0) {
        int32_t workers = 0;
        try {
            workers = platform::Str_To_Int(raw.Workers);
        } catch (const platform::cConvert_Error& error) {
            return Bad_Input(std::string("--workers: ") + error.what());
        }
        if (workers < 1 || workers > static_cast<int32_t>(Max_Threads))
            return Bad_Input("--workers: '" + raw.Workers + "' is not within 1 to " +
                             std::to_string(Max_Threads));
        options.Workers = static_cast<uint32_t>(workers);
    }

    if (raw.Engine == "fast")
        options.Engine = cIntersection_Engine::Fast;
    else if (raw.Engine == "reference")
        options.Engine = cIntersection_Engine::Reference;
    else
        return Bad_Input("--engine: '" + raw.Engine + "' is neither reference nor fast");

    int32_t top = 0;
    try {
        top = platform::Str_To_Int(raw.Top);
    } catch (const platform::cConvert_Error& error) {
        return Bad_Input(std::string("--top: ") + error.what());
    }
    if (top < 1 || top > static_cast<int32_t>(Top_Count_Max))
        return Bad_Input("--top: '" + raw.Top + "' is not within 1 to " +
                         std::to_string(Top_Count_Max));
    options.Top = static_cast<uint32_t>(top);
    if (app->count("--csv") != 0) {
        if (raw.Csv.empty())
            return Bad_Input("--csv: no file name");
        options.Csv_Path = raw.Csv;
    }
    options.Force = raw.Force;
    const auto question = Read_Question({raw.Precision, raw.Grid_Values, raw.Grid_Step});
    if (const auto* error = std::get_if<cQuestion_Error>(&question)) {
        const char* option = error->Field == cQuestion_Field::Precision ? "--precision"
                             : error->Field == cQuestion_Field::Values  ? "--grid-values"
                                                                        : "--grid-step";
        return Bad_Input(std::string(option) + ": " + error->Message);
    }
    options.Question = std::get<cQuestion>(question);
    if (raw.Measure == "error-1")
        options.Question.Measure = cMeasure::Error_1;
    else if (raw.Measure == "error-2")
        options.Question.Measure = cMeasure::Error_2;
    else if (raw.Measure != "deviation")
        return Bad_Input("--measure: '" + raw.Measure +
                         "' is none of deviation, error-1 and error-2");
    if (options.Mode == 0 && options.Question.Measure != cMeasure::Deviation)
        return Bad_Input("--measure: '" + raw.Measure +
                         "' measures intersections; the lines mode measures the deviation only");

    options.Tone = raw.Tone;
    options.Json = raw.Json;

    options.Analysis = raw.Analysis;
    for (const char* name : {"--tail", "--sample", "--seed", "--plot"})
        if (app->count(name) != 0 && !raw.Analysis)
            return Bad_Input(std::string(name) + " needs --analysis");
    if (app->count("--tail") != 0) {
        const auto tail =
            Unsigned_Within(raw.Tail, cAnalysis_Options::Min_Tail, cAnalysis_Options::Max_Tail);
        if (!tail)
            return Bad_Input("--tail: '" + raw.Tail + "' is not within 1 to 20");
        options.Analysis_Options.Tail = static_cast<uint32_t>(*tail);
    }
    if (app->count("--sample") != 0) {
        const auto sample = Unsigned_Within(raw.Sample, 0, cAnalysis_Options::Max_Sample);
        if (!sample)
            return Bad_Input("--sample: '" + raw.Sample + "' is not within 0 to 100000000");
        options.Analysis_Options.Sample = *sample;
    }
    if (app->count("--seed") != 0) {
        const auto seed = Unsigned_Within(raw.Seed, 0, UINT64_MAX);
        if (!seed)
            return Bad_Input("--seed: '" + raw.Seed + "' is not an integer from 0 to " +
                             std::to_string(UINT64_MAX));
        options.Analysis_Options.Seed = *seed;
    }
    if (app->count("--plot") != 0) {
        if (const std::string problem = Plot_Path_Problem(raw.Plot, raw.Force); !problem.empty())
            return Bad_Input(problem);
        options.Plot_Path = raw.Plot;
    }
    return parsed;
}

std::string Version_Text()
{
    return "linedrift-cli " LINEDRIFT_VERSION;
}

std::string Usage()
{
    cRaw_Arguments raw;
    return Make_Parser(raw)->help();
}
