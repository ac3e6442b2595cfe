#include "cli/run_cli.h"

#include "cli/command_line.h"
#include "cli/csv_table.h"
#include "cli/interrupt.h"
#include "cli/json_report.h"
#include "cli/output_file.h"
#include "cli/report_page.h"
#include "cli/terminal_view.h"
#include "cli/top_report.h"
#include "platform/clock.h"
#include "platform/convert.h"
#include "platform/services.h"
#include "plot/plot.h"
#include "run/labels.h"
#include "run/question_check.h"
#include "run/run_search.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <ostream>
#include <signal.h>
#include <sstream>
#include <unistd.h>

namespace cli {
using namespace core;
using namespace search;
using namespace run;

namespace {

// The series the command line asks for: built here alone.
cSeries_Request Request_Of(const cCommand_Line& options)
{
    cSeries_Request request;
    request.Mode = options.Mode;
    request.Runs_Text = options.Runs_Text;
    request.Question = options.Question;
    request.Engine = options.Engine;
    request.Top_Count = options.Top;
    if (options.Analysis) {
        request.Analysis = options.Analysis_Options;
    }
    return request;
}

bool Any_Worker_Failed(const std::vector<cRun_Result>& runs)
{
    for (const cRun_Result& run : runs) {
        for (const cWorker_Result& worker : run.Workers) {
            if (worker.Failed) {
                return true;
            }
        }
    }
    return false;
}

// Writes `text` to `out` and flushes it. Returns the error number of a failed write, or 0.
int Write_Out(std::ostream& out, const std::string& text)
{
    errno = 0;
    out << text << std::flush;
    if (out) {
        return 0;
    }
    return errno != 0 ? errno : EIO;
}

void Report_Stdout_Failure(std::ostream& err, int error_number)
{
    err << "linedrift-cli: cannot write the results to standard output: "
        << std::strerror(error_number) << '\n'
        << std::flush;
}

// A closed stdout or stderr is given a descriptor that refuses every write (/dev/null opened for
// reading), so that no file opened later takes its number and receives the results.
void Reserve_Closed_Standard_Streams()
{
    for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            const int reserved = open("/dev/null", O_RDONLY);
            if (reserved >= 0 && reserved != fd) {
                dup2(reserved, fd);
                close(reserved);
            }
        }
    }
}

// A closed pipe on stdout is a failed write (EPIPE) like any other, not the end of the program:
// the files are still written.
class cIgnored_Sigpipe {
public:
    cIgnored_Sigpipe()
    {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGPIPE, &ignore, &Previous);
    }
    ~cIgnored_Sigpipe() { sigaction(SIGPIPE, &Previous, nullptr); }
    cIgnored_Sigpipe(const cIgnored_Sigpipe&) = delete;
    cIgnored_Sigpipe& operator=(const cIgnored_Sigpipe&) = delete;

private:
    struct sigaction Previous {};
};

bool Csv_To_Stdout(const cCommand_Line& options)
{
    return options.Csv_Path && *options.Csv_Path == "-";
}

// Every output of the run: the files, and standard output, which carries the text, the JSON or
// the CSV.
std::vector<cOutput_Target> Output_Targets(const cCommand_Line& options)
{
    std::vector<cOutput_Target> targets;
    if (options.Csv_Path) {
        targets.push_back({"--csv", *options.Csv_Path});
    }
    if (!options.Plot_Path.empty()) {
        targets.push_back({"--plot", options.Plot_Path});
    }
    if (!options.Report_Path.empty()) {
        targets.push_back({"--report", options.Report_Path});
    }
    if (!Csv_To_Stdout(options)) {
        targets.push_back(Stdout_Target());
    }
    return targets;
}

// Before any run: why an output cannot be written, or empty.
std::string Outputs_Problem(const cCommand_Line& options)
{
    const std::vector<cOutput_Target> targets = Output_Targets(options);
    for (const cOutput_Target& target : targets) {
        if (std::string problem = Output_Problem(target, options.Force); !problem.empty()) {
            return problem;
        }
    }
    return Same_File_Problem(targets);
}

// The services of a terminal: no one is there to close a box, so reports are printed (by the view,
// once it is made) and the worker goes on; the tone only when asked for; the worker count of the
// command line.
platform::cServices Terminal_Services(const cCommand_Line& options,
                                      std::optional<cTerminal_View>& view_slot)
{
    platform::cServices services;
    services.Message_Box = [&view_slot](const std::string& text, const std::string& caption) {
        view_slot->Report(text, caption);
    };
    if (!options.Tone) {
        services.Beep = [](unsigned, unsigned) {};
    }
    if (options.Workers) {
        // As on a machine with Workers + 1 processors, so that its runs are reproduced exactly.
        const unsigned processors = *options.Workers + 1;
        services.Processor_Count = [processors] { return processors; };
    }
    return services;
}

// The memory check (a refusal is returned), then the series as the Start button runs it. A fault
// that ends the series is printed and marks `fault`.
std::optional<std::string> Run_Series(const cSeries_Request& request, cSession& session,
                                      cTerminal_View& view, std::ostream& err, bool& fault)
{
    // Before any worker starts: a grid whose tables cannot be held is refused, as bad input.
    if (auto refusal = Memory_Refusal(request, session.Thread_Count)) {
        return refusal;
    }
    try {
        Button_StartClick(view, session, request);
    } catch (const std::exception& error) {
        view.End_Progress();
        err << "linedrift-cli: " << error.what() << '\n' << std::flush;
        fault = true;
    }
    view.End_Progress();
    return std::nullopt;
}

std::string Csv_Bytes(cMode mode, const std::vector<cRun_Result>& runs)
{
    std::ostringstream text;
    cCsv_Writer writer(text, Top_Csv_Columns(mode));
    for (size_t r = 0; r < runs.size(); ++r) {
        for (const std::vector<std::string>& row : Top_Csv_Rows(runs[r].Details, r + 1)) {
            writer.Write_Row(row);
        }
    }
    return text.str();
}

// The series' figures as the labels show them after its latest run.
cSeries_Figures Series_Figures(const cTerminal_View& view)
{
    cSeries_Figures series;
    if (const std::optional<cRun_End>& end = view.Last_End()) {
        series.Time_Min = end->Time_Min;
        series.Time_Max = end->Time_Max;
        series.Count = end->Count;
    }
    return series;
}

std::string Json_Bytes(const cCommand_Line& options, const cSession& session,
                       const cTerminal_View& view)
{
    return Json_Report(options, session.Thread_Count, view.Runs(), Series_Figures(view),
                       view.Reports())
               .dump() +
           '\n';
}

// The page of the series' last run (of those asked for, or more when a series ran on).
std::string Report_Bytes(const cCommand_Line& options, const cSession& session,
                         const cTerminal_View& view)
{
    const size_t asked = static_cast<size_t>(std::max(1, platform::Str_To_Int(options.Runs_Text)));
    return Report_Page({.Options = options,
                        .Thread_Count = session.Thread_Count,
                        .Run = view.Runs().back(),
                        .Run_Number = view.Runs().size(),
                        .Runs = std::max(asked, view.Runs().size()),
                        .Series = Series_Figures(view)});
}

// The bytes of a file output: the last run's figure (cancelled or not: its pictures say so) or
// report, or every run's CSV.
std::string File_Bytes(const cOutput_Target& target, const cCommand_Line& options,
                       const cSession& session, const cTerminal_View& view)
{
    if (target.Option == "--plot") {
        return plot::Figure_Bytes(*view.Runs().back().Details.Analysis,
                                  *plot::Plot_Format_Of(target.Path));
    }
    if (target.Option == "--report") {
        return Report_Bytes(options, session, view);
    }
    return Csv_Bytes(options.Mode, view.Runs());
}

// Whether `target` is left unwritten although nothing failed (no run, or no analysis for the
// plot); if so, says why on `err`.
bool Left_Unwritten(const cOutput_Target& target, const cCommand_Line& options,
                    const cTerminal_View& view, std::ostream& err)
{
    std::string reason;
    if (view.Runs().empty()) {
        reason = platform::Str_To_Int(options.Runs_Text) <= 0
                     ? "no run was asked for (--runs " + options.Runs_Text + ")"
                     : "no run completed";
    } else if (target.Option == "--plot" && !view.Runs().back().Details.Analysis) {
        reason = "the last run has no analysis";
    }
    if (!reason.empty()) {
        err << "linedrift-cli: " << target.Option << " '" << target.Path
            << "' is not written: " << reason << '\n'
            << std::flush;
    }
    return !reason.empty();
}

// Writes one file output, or says why it is not written. Returns false when the write failed.
bool Deliver_File(const cOutput_Target& target, const cCommand_Line& options,
                  const cSession& session, const cTerminal_View& view, std::ostream& err)
{
    if (Left_Unwritten(target, options, view, err)) {
        return true;
    }
    std::string error;
    try {
        error =
            Write_Output_File(target, options.Force, File_Bytes(target, options, session, view));
    } catch (const std::exception& failure) {
        error = target.Option + ": cannot write '" + target.Path + "': " + failure.what();
    }
    if (!error.empty()) {
        err << "linedrift-cli: " << error << '\n' << std::flush;
    }
    return error.empty();
}

// The results after the series: the JSON (or the CSV) on stdout, then each file. Every failed
// output is reported once, under its own name. Returns the error number of the first failed
// write, or 0.
int Deliver_Results(const cCommand_Line& options, const cSession& session,
                    const cTerminal_View& view, std::ostream& out, std::ostream& err)
{
    int stdout_error = view.Output_Error();
    if (stdout_error == 0 && options.Json) {
        stdout_error = Write_Out(out, Json_Bytes(options, session, view));
    }
    if (stdout_error == 0 && Csv_To_Stdout(options) &&
        !Left_Unwritten({"--csv", "-"}, options, view, err)) {
        stdout_error = Write_Out(out, Csv_Bytes(options.Mode, view.Runs()));
    }
    if (stdout_error != 0) {
        Report_Stdout_Failure(err, stdout_error);
    }
    int file_error = 0;
    for (const cOutput_Target& target : Output_Targets(options)) {
        if (!target.Is_Stdout() && !Deliver_File(target, options, session, view, err)) {
            file_error = EIO;
        }
    }
    return stdout_error != 0 ? stdout_error : file_error;
}

} // namespace

int Exit_Code(const cExit_Facts& facts)
{
    if (facts.Write_Error != 0) {
        return Exit_Write_Failed;
    }
    if (facts.Signal != 0 && facts.Signal_Cut_Series) {
        return 128 + facts.Signal;
    }
    if (facts.Report) {
        return Exit_Report;
    }
    return Exit_Done;
}

bool Signal_Cut_Series(const std::vector<cRun_Result>& runs, int32_t requested)
{
    return std::any_of(runs.begin(), runs.end(),
                       [](const cRun_Result& run) { return run.Cancelled; }) ||
           static_cast<int64_t>(runs.size()) < static_cast<int64_t>(requested);
}

int Run_Cli(int argc, const char* const* argv, std::ostream& out, std::ostream& err)
{
    Reserve_Closed_Standard_Streams();
    const cIgnored_Sigpipe ignored_sigpipe;
    const cParsed_Command_Line parsed = Parse_Command_Line(argc, argv);
    switch (parsed.Outcome) {
    case cParsed_Command_Line::cOutcome::Help:
    case cParsed_Command_Line::cOutcome::Version: {
        const bool help = parsed.Outcome == cParsed_Command_Line::cOutcome::Help;
        const int error_number = Write_Out(out, help ? Usage() : Version_Text() + '\n');
        if (error_number != 0) {
            Report_Stdout_Failure(err, error_number);
        }
        return Exit_Code({.Write_Error = error_number});
    }
    case cParsed_Command_Line::cOutcome::Bad_Input:
        err << "linedrift-cli: " << parsed.Error << '\n' << Usage() << std::flush;
        return Exit_Bad_Input;
    case cParsed_Command_Line::cOutcome::Run:
        break;
    }
    const cCommand_Line& options = parsed.Options;
    if (const std::string problem = Outputs_Problem(options); !problem.empty()) {
        err << "linedrift-cli: " << problem << '\n' << std::flush;
        return Exit_Bad_Input;
    }

    std::optional<cTerminal_View> view_slot;
    const platform::cScoped_Services scoped_services(Terminal_Services(options, view_slot));
    // What the window does when it is first shown.
    const std::unique_ptr<cSession> session = Make_Session();
    cInterrupt_Handler interrupt_handler(session->Cancel_Flag);
    cTerminal_View& view = view_slot.emplace(
        cTerminal_View::cConfig{.Mode = options.Mode,
                                .Print_Runs = !options.Json && !Csv_To_Stdout(options),
                                .Progress = isatty(STDERR_FILENO) == 1,
                                .Top = options.Top,
                                .Summarise_Over_Tolerance = !options.Question.Is_Default()},
        *session, out, err);
    bool fault = false;
    if (const auto refusal = Run_Series(Request_Of(options), *session, view, err, fault)) {
        err << "linedrift-cli: " << *refusal << '\n' << std::flush;
        return Exit_Bad_Input;
    }

    // Decided now: a signal that comes after the last run (while the JSON is written, say)
    // took nothing away from the series.
    cExit_Facts facts;
    facts.Signal = Interrupt_Signal();
    facts.Signal_Cut_Series =
        facts.Signal != 0 &&
        Signal_Cut_Series(view.Runs(), platform::Str_To_Int(options.Runs_Text));
    // On a question other than the default one a run over the tolerance is summarised instead of
    // reported, and counts as a report.
    facts.Report =
        view.Reports() != 0 || view.Summaries() != 0 || fault || Any_Worker_Failed(view.Runs());
    facts.Write_Error = Deliver_Results(options, *session, view, out, err);
    return Exit_Code(facts);
}

} // namespace cli
