/*
 * Turns the arguments of linedrift-cli into a checked set of options, or into one line that says
 * what is wrong. CLI11 accepts only the shape of the arguments and fills a struct of plain texts;
 * the Read functions then check those texts and write the typed values. Each Read function returns
 * an empty string on success and the error otherwise, and the first error ends the work. Nothing
 * is printed here: help, version and bad input go back to the caller as an outcome. The parser
 * writes into the struct of texts by reference, so that struct has to outlive it.
 */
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

namespace cli {
using namespace core;
using namespace search;
using namespace run;

namespace {

// The option texts as given; they are checked after the parser has accepted their shape, so
// that every number goes through the same strict conversion as the window's edit box.
struct cRaw_Arguments {
    std::string Mode;
    // Runs, Engine, Precision, the grid texts, Measure and Top are read whether or not they were
    // typed, so their defaults pass through the same checks as typed text and must stay valid
    // there. The help texts repeat these defaults in words and have to change with them.
    std::string Runs = "1";
    // Empty because it is read only when the option was given; otherwise the worker count stays
    // unset and the caller can tell that none was asked for.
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
    std::string Report;
    bool Force = false;
};

// Binds each option to a field of raw by reference, so raw must stay alive and in place for as
// long as the parser is used to parse. The ranges in the help texts are words only: the limits are
// enforced later by the Read functions, and a changed limit needs its text changed here as well.
std::unique_ptr<CLI::App> Make_Parser(cRaw_Arguments& raw)
{
    auto app = std::make_unique<CLI::App>(
        "Measures how far 80-bit long double (or 64-bit double) arithmetic drifts on lines "
        "through the points of an integer grid, with the same runs as the window.",
        "linedrift-cli");
    // Every occurrence is kept, so that a repeated option is refused with its values.
    app->option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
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
    // The limit ties the step to the number of values, so Read_Question gets both texts together.
    // By the rule stated here, 60 values allow a step of up to 35791394, as 60 * 35791394 =
    // 2147483640.
    app->add_option("--grid-step", raw.Grid_Step,
                    "Grid step D, 2 or more with N times D at most 2147483648 (default 2160000)")
        ->type_name("D");
    app->add_option("--measure", raw.Measure,
                    "What the intersections mode measures of each pair: deviation, the distance "
                    "between the two formulas' results (default); error-1 or error-2, that "
                    "formula's true error against the exact intersection")
        ->type_name("deviation|error-1|error-2");
    // disable_flag_override makes the parser refuse a value such as --tone=1. Flag_Given_A_Value
    // looks for the same case beforehand to give a clearer message, so a new flag belongs in its
    // list too.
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
                    "values, or to stdout for - (an existing FILE only with --force)")
        ->type_name("FILE");
    app->add_option("--report", raw.Report,
                    "Write the last run's report to FILE: one HTML page with its question, its "
                    "results, the worst cases with their truths and the analysis's pictures")
        ->type_name("FILE");
    app->add_flag("--force", raw.Force,
                  "Let --csv, --plot and --report replace an existing file (a symlink itself, not "
                  "its target)")
        ->disable_flag_override();
    // CLI11 reports this flag by throwing CallForVersion out of parse, which Parse_Command_Line
    // turns into the Version outcome.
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
    // Newlines become spaces first, so that one at the end is then trimmed like any other trailing
    // space: "a\nb\n" turns into "a b " and then "a b". Runs of spaces inside the text stay.
    std::replace(text.begin(), text.end(), '\n', ' ');
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

// Starts from a fresh result, so options read before the error are dropped and the caller sees the
// defaults beside the message.
cParsed_Command_Line Bad_Input(std::string error)
{
    cParsed_Command_Line parsed;
    parsed.Outcome = cParsed_Command_Line::cOutcome::Bad_Input;
    parsed.Error = One_Line(std::move(error));
    return parsed;
}

// The parser's own message for "--json=1" does not show what was typed.
std::string Flag_Given_A_Value(int argc, const char* const* argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // After a bare "--" the parser takes everything as positional, so a later "--json=1" is no
        // flag.
        if (argument == "--") {
            break;
        }
        // The "=" is part of the pattern, so a plain --json does not match. For "--json=1" the
        // last character of the pattern is cut off again, which gives "'--json=1': --json takes no
        // value".
        for (const std::string_view flag : {"--json=", "--tone=", "--analysis=", "--force="}) {
            if (argument.starts_with(flag)) {
                return "'" + std::string(argument) +
                       "': " + std::string(flag.substr(0, flag.size() - 1)) + " takes no value";
            }
        }
    }
    return {};
}

// An option with a value given more than once, named with its values.
std::string Repeated_Option(const CLI::App& app)
{
    for (const CLI::Option* option : app.get_options()) {
        const std::vector<std::string>& values = option->results();
        // A type size of 0 marks a flag; repeating one changes nothing, so it is let through.
        if (option->get_type_size() == 0 || values.size() < 2) {
            continue;
        }
        std::string texts;
        for (size_t i = 0; i < values.size(); ++i) {
            // The first value opens with a quote, the last is joined with "and", and those between
            // with a comma: 1, 2 and 3 give "'1', '2' and '3'". With two values the second is
            // already the last, so no comma appears.
            texts += (i == 0 ? "'" : i + 1 == values.size() ? " and '" : ", '") + values[i] + "'";
        }
        return option->get_name() + " is given " + std::to_string(values.size()) +
               " times: " + texts + "; give it once";
    }
    return {};
}

// A number option's value within [lowest, highest], in the one strict grammar of every number.
std::optional<uint64_t> Number_Option(const char* option, const std::string& text, uint64_t lowest,
                                      uint64_t highest, std::string& error)
{
    // The result holds either the number or a message; the option's name is put before the
    // message, and error is left untouched on success.
    auto number = platform::Whole_Within(text, lowest, highest);
    if (const auto* message = std::get_if<std::string>(&number)) {
        error = std::string(option) + ": " + *message;
        return std::nullopt;
    }
    return std::get<uint64_t>(number);
}

// Reads the mode, the engine and the question, the last including the measure. It needs no parser,
// because all its texts have a default except MODE, which the parser requires.
std::string Read_Words(const cRaw_Arguments& raw, cCommand_Line& options)
{
    if (raw.Mode == "lines") {
        options.Mode = cMode::Lines;
    } else if (raw.Mode == "intersections") {
        options.Mode = cMode::Intersections;
    } else {
        return "unknown MODE '" + raw.Mode + "': lines or intersections";
    }
    if (raw.Engine == "fast") {
        options.Engine = cIntersection_Engine::Fast;
    } else if (raw.Engine == "reference") {
        options.Engine = cIntersection_Engine::Reference;
    } else {
        return "--engine: '" + raw.Engine + "' is neither reference nor fast";
    }
    const auto question = Read_Question({raw.Precision, raw.Grid_Values, raw.Grid_Step});
    if (const auto* error = std::get_if<cQuestion_Error>(&question)) {
        // Read_Question knows fields, not option names, so the field at fault is mapped back to
        // what the user typed. Any field other than Precision and Values is reported as
        // --grid-step.
        const char* option = error->Field == cQuestion_Field::Precision ? "--precision"
                             : error->Field == cQuestion_Field::Values  ? "--grid-values"
                                                                        : "--grid-step";
        return std::string(option) + ": " + error->Message;
    }
    options.Question = std::get<cQuestion>(question);
    // The measure is set after the question is assigned, since that assignment replaces the whole
    // struct and would wipe out an earlier value. The word "deviation" matches no assignment and
    // leaves the measure as Read_Question returned it.
    if (raw.Measure == "error-1") {
        options.Question.Measure = cMeasure::Error_1;
    } else if (raw.Measure == "error-2") {
        options.Question.Measure = cMeasure::Error_2;
    } else if (raw.Measure != "deviation") {
        return "--measure: '" + raw.Measure + "' is none of deviation, error-1 and error-2";
    }
    // Depends on both the mode and the measure, so it can only come after both are known.
    if (options.Mode == cMode::Lines && options.Question.Measure != cMeasure::Deviation) {
        return "--measure: '" + raw.Measure +
               "' measures intersections; the lines mode measures the deviation only";
    }
    return {};
}

// Checks the run count, the worker count and the length of the worst lists. It shares its
// signature with Read_Analysis and Read_Outputs so that Parse_Command_Line can call the three in
// one loop.
std::string Read_Numbers(const cRaw_Arguments& raw, const CLI::App& app, cCommand_Line& options)
{
    // The number of runs is read as the window's edit box reads it: any 32-bit integer.
    try {
        (void)platform::Str_To_Int(raw.Runs);
    } catch (const platform::cConvert_Error& error) {
        return std::string("--runs: ") + error.what();
    }
    // The conversion above serves only as a check and its number is discarded; the text itself is
    // handed on, because the series converts it again.
    options.Runs_Text = raw.Runs;
    std::string error;
    if (app.count("--workers") != 0) {
        const auto workers = Number_Option("--workers", raw.Workers, 1, Max_Threads, error);
        if (!workers) {
            return error;
        }
        // The range check has already held the value to Max_Threads, so narrowing it to 32 bits
        // loses nothing.
        options.Workers = static_cast<uint32_t>(*workers);
    }
    const auto top = Number_Option("--top", raw.Top, 1, cSeries_Request::Top_Count_Max, error);
    if (!top) {
        return error;
    }
    options.Top = static_cast<uint32_t>(*top);
    return {};
}

// Reads the options that only mean something together with --analysis, and refuses them without it
// instead of ignoring them.
std::string Read_Analysis(const cRaw_Arguments& raw, const CLI::App& app, cCommand_Line& options)
{
    options.Analysis = raw.Analysis;
    for (const char* name : {"--tail", "--sample", "--seed", "--plot"}) {
        // Asks the parser whether the option was given, not whether its text is empty, so even an
        // option given its default value is refused without --analysis.
        if (app.count(name) != 0 && !raw.Analysis) {
            return std::string(name) + " needs --analysis";
        }
    }
    cAnalysis_Options& analysis = options.Analysis_Options;
    std::string error;
    // Returns true both for an option that was not given, which keeps the default in
    // cAnalysis_Options, and for one read successfully. False means that error holds the message.
    const auto read = [&](const char* name, const std::string& text, uint64_t lowest,
                          uint64_t highest, auto& value) {
        if (app.count(name) == 0) {
            return true;
        }
        const auto number = Number_Option(name, text, lowest, highest, error);
        if (number) {
            // As value is a reference parameter, decltype yields a reference type; the reference
            // is stripped so that the cast goes to the field's own type.
            value = static_cast<std::remove_reference_t<decltype(value)>>(*number);
        }
        return number.has_value();
    };
    // The || stops at the first failure, so the error returned belongs to the first bad option in
    // this order and is not overwritten by a later one.
    if (!read("--tail", raw.Tail, cAnalysis_Options::Min_Tail, cAnalysis_Options::Max_Tail,
              analysis.Tail) ||
        !read("--sample", raw.Sample, 0, cAnalysis_Options::Max_Sample, analysis.Sample) ||
        !read("--seed", raw.Seed, 0, UINT64_MAX, analysis.Seed)) {
        return error;
    }
    if (app.count("--plot") != 0) {
        // Only the extension is tested here, so that a wrong one is refused before any run starts;
        // the path alone is kept, not the format.
        if (!plot::Plot_Format_Of(raw.Plot)) {
            return "--plot: '" + raw.Plot + "' names neither a .png nor a .svg file";
        }
        options.Plot_Path = raw.Plot;
    }
    return {};
}

// Copies the output flags and checks the file names for the report and the CSV. Whether a file
// already exists is not looked at here; Force is only passed on.
std::string Read_Outputs(const cRaw_Arguments& raw, const CLI::App& app, cCommand_Line& options)
{
    options.Tone = raw.Tone;
    options.Json = raw.Json;
    options.Force = raw.Force;
    if (app.count("--report") != 0) {
        if (raw.Report.empty()) {
            return "--report: no file name";
        }
        if (raw.Report == "-") {
            return "--report: '-': the report is a page of its own, written to a file";
        }
        options.Report_Path = raw.Report;
    }
    // This return leaves Csv_Path unset, which means no CSV. Anything that must be read regardless
    // of --csv has to stand above it.
    if (app.count("--csv") == 0) {
        return {};
    }
    if (raw.Csv.empty()) {
        return "--csv: no file name";
    }
    // Both would write to standard output and mix there. A CSV written to a named file goes
    // together with --json.
    if (raw.Csv == "-" && raw.Json) {
        return "--csv -: the CSV goes to standard output, where --json would go too";
    }
    options.Csv_Path = raw.Csv;
    return {};
}

} // namespace

cParsed_Command_Line Parse_Command_Line(int argc, const char* const* argv)
{
    // Comes before the parser, which would otherwise throw its own, less helpful message first. A
    // flag with a value is therefore refused even beside --help.
    if (std::string error = Flag_Given_A_Value(argc, argv); !error.empty()) {
        return Bad_Input(std::move(error));
    }
    // Declared before the parser, and so destroyed after it, because the parser holds references
    // to these fields.
    cRaw_Arguments raw;
    auto app = Make_Parser(raw);
    try {
        // CLI11 signals help, version and errors alike by exceptions. They all derive from
        // ParseError, so its handler has to stay last or it would turn a request for help into bad
        // input.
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
        // MODE is the only option marked as required, so this message can name it outright; a
        // second required option would make it wrong.
        return Bad_Input("missing MODE: lines or intersections");
    } catch (const CLI::ParseError& error) {
        return Bad_Input(error.what());
    }
    cParsed_Command_Line parsed;
    // By now the parser has accepted repeats and stored the last value. Without this check,
    // "--runs 2 --runs 3" would quietly run 3 times.
    if (std::string error = Repeated_Option(*app); !error.empty()) {
        return Bad_Input(std::move(error));
    }
    if (std::string error = Read_Words(raw, parsed.Options); !error.empty()) {
        return Bad_Input(std::move(error));
    }
    // The order decides which of several errors is reported: a bad --top comes before a bad
    // --tail, and that before a bad --report.
    for (const auto read : {Read_Numbers, Read_Analysis, Read_Outputs}) {
        if (std::string error = read(raw, *app, parsed.Options); !error.empty()) {
            return Bad_Input(std::move(error));
        }
    }
    return parsed;
}

std::string Version_Text()
{
    // The two literals are joined at compile time, so LINEDRIFT_VERSION must be a string literal.
    return "linedrift-cli " LINEDRIFT_VERSION;
}

std::string Usage()
{
    // A throwaway set of texts, needed only because the parser has to bind to something; nothing
    // is parsed, and the help comes from the same definitions that parsing uses.
    cRaw_Arguments raw;
    return Make_Parser(raw)->help();
}

} // namespace cli
