#include "cli/run_cli.h"

#include "cli/command_line.h"
#include "cli/csv_table.h"
#include "cli/interrupt.h"
#include "cli/json_report.h"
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
#include <cstring>
#include <cstdio>
#include <exception>
#include <fcntl.h>
#include <sstream>
#include <ostream>
#include <unistd.h>

namespace {

std::optional<int32_t> Label_Number(cTerminal_View& view, const cLabel_Heading& label)
{
    return platform::Str_To_Int(view.Caption(label.Name));
}

bool Any_Worker_Failed(const std::vector<cRun_Result>& runs)
{
    for (const cRun_Result& run : runs)
        for (const cWorker_Result& worker : run.Workers)
            if (worker.Failed)
                return true;
    return false;
}

// Writes `text` to `out` and flushes it. Returns the error number of a failed write, or 0.
int Write_Out(std::ostream& out, const std::string& text)
{
    errno = 0;
    out << text << std::flush;
    if (out)
        return 0;
    return errno != 0 ? errno : EIO;
}

int Write_Failure(std::ostream& err, int error_number)
{
    err << "linedrift-cli: cannot write the results to standard output: "
        << std::strerror(error_number) << '\n'
        << std::flush;
    return Exit_Code({.Write_Error = error_number});
}

// The CSV file, opened before any run: created anew, or with `force` replacing one that exists.
// Returns the descriptor, or -1 with `error` set.
int Open_Csv(const std::string& path, bool force, std::string& error)
{
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (force ? O_TRUNC : O_EXCL);
    const int fd = open(path.c_str(), flags, 0666);
    if (fd < 0)
        error = errno == EEXIST ? "--csv: '" + path + "' exists (--force replaces it)"
                                : "--csv: cannot write '" + path + "': " + std::strerror(errno);
    return fd;
}

// Writes every run's list to the descriptor and closes it; the error number of a failure, or 0.
int Write_Csv(int fd, int32_t mode, const std::vector<cRun_Result>& runs)
{
    std::ostringstream text;
    cCsv_Writer writer(text, Top_Csv_Columns(mode));
    for (size_t r = 0; r < runs.size(); ++r)
        for (const std::vector<std::string>& row : Top_Csv_Rows(runs[r].Details, r + 1))
            writer.Write_Row(row);
    const std::string bytes = text.str();
    int error_number = 0;
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            error_number = errno;
            break;
        }
        done += static_cast<size_t>(written);
    }
    if (close(fd) != 0 && error_number == 0)
        error_number = errno;
    return error_number;
}

} // namespace

int Exit_Code(const cExit_Facts& facts)
{
    if (facts.Write_Error != 0)
        return Exit_Write_Failed;
    if (facts.Signal != 0 && facts.Signal_Cut_Series)
        return 128 + facts.Signal;
    if (facts.Report)
        return Exit_Report;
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
    const cParsed_Command_Line parsed = Parse_Command_Line(argc, argv);
    switch (parsed.Outcome) {
    case cParsed_Command_Line::cOutcome::Help:
    case cParsed_Command_Line::cOutcome::Version: {
        const bool help = parsed.Outcome == cParsed_Command_Line::cOutcome::Help;
        const int error_number = Write_Out(out, help ? Usage() : Version_Text() + '\n');
        return error_number != 0 ? Write_Failure(err, error_number) : Exit_Done;
    }
    case cParsed_Command_Line::cOutcome::Bad_Input:
        err << "linedrift-cli: " << parsed.Error << '\n' << Usage() << std::flush;
        return Exit_Bad_Input;
    case cParsed_Command_Line::cOutcome::Run:
        break;
    }
    const cCommand_Line& options = parsed.Options;

    int csv_fd = -1;
    if (options.Csv_Path) {
        std::string error;
        csv_fd = Open_Csv(*options.Csv_Path, options.Force, error);
        if (csv_fd < 0) {
            err << "linedrift-cli: " << error << '\n' << std::flush;
            return Exit_Bad_Input;
        }
    }

    cInterrupt_Handler interrupt_handler;
    cTerminal_View view({.Mode = options.Mode,
                         .Runs_Text = options.Runs_Text,
                         .Print_Runs = !options.Json,
                         .Progress = isatty(STDERR_FILENO) == 1,
                         .Top = options.Top,
                         .Summarise_Over_Tolerance = !options.Question.Is_Default()},
                        out, err);

    // No one is there to close a box: reports are printed and the worker goes on.
    platform::cServices services;
    services.Message_Box = [&view](const std::string& text, const std::string& caption) {
        view.Report(text, caption);
    };
    if (!options.Tone)
        services.Beep = [](unsigned, unsigned) {};
    if (options.Workers) {
        // As on a machine with Workers + 1 processors, so that its runs are reproduced exactly.
        const unsigned processors = *options.Workers + 1;
        services.Processor_Count = [processors] { return processors; };
    }
    const platform::cScoped_Services scoped_services(std::move(services));

    // What the window does when it is first shown.
    Detect_Thread_Count();
    Frequency = platform::Query_Performance_Frequency();
    Intersection_Engine = options.Engine;
    Analysis_Requested = options.Analysis;
    Analysis_Options = options.Analysis_Options;
    Top_Count = options.Top;
    Question = options.Question;
    // Before any worker starts: a grid whose tables cannot be held is refused, as bad input.
    if (const auto refusal =
            Memory_Refusal(options.Question, options.Mode, options.Engine, Thread_Count,
                           options.Analysis)) {
        err << "linedrift-cli: " << *refusal << '\n' << std::flush;
        return Exit_Bad_Input;
    }

    bool fault = false;
    try {
        Button_StartClick(view);
    } catch (const std::exception& error) {
        view.End_Progress();
        err << "linedrift-cli: " << error.what() << '\n' << std::flush;
        fault = true;
    }
    view.End_Progress();

    // Decided now: a signal that comes after the last run (while the JSON is written, say)
    // took nothing away from the series.
    cExit_Facts facts;
    facts.Signal = Interrupt_Signal();
    facts.Signal_Cut_Series =
        facts.Signal != 0 &&
        Signal_Cut_Series(view.Runs(), platform::Str_To_Int(options.Runs_Text));
    // On a question other than the default one a run over the tolerance is summarised instead of
    // reported, and counts as a report.
    facts.Report = view.Reports() != 0 || view.Summaries() != 0 || fault ||
                   Any_Worker_Failed(view.Runs());

    int json_error = 0;
    if (options.Json) {
        cSeries_Figures series;
        if (!view.Runs().empty()) {
            series.Time_Min = Label_Number(view, Label_Time_Min);
            series.Time_Max = Label_Number(view, Label_Time_Max);
            series.Count = Label_Number(view, Label_Time_Count);
        }
        json_error = Write_Out(
            out,
            Json_Report(options, Thread_Count, view.Runs(), series, view.Reports()).dump() + '\n');
    }

    // The last run's figure, cancelled or not (its pictures say so).
    if (!options.Plot_Path.empty() && !view.Runs().empty() && view.Runs().back().Details.Analysis) {
        try {
            plot::Write_Figure(*view.Runs().back().Details.Analysis, options.Plot_Path);
        } catch (const std::exception& error) {
            err << "linedrift-cli: " << error.what() << '\n' << std::flush;
            if (json_error == 0)
                json_error = EIO;
        }
    }

    int csv_error = 0;
    if (csv_fd >= 0) {
        csv_error = Write_Csv(csv_fd, options.Mode, view.Runs());
        if (csv_error != 0)
            err << "linedrift-cli: cannot write '" << *options.Csv_Path
                << "': " << std::strerror(csv_error) << '\n'
                << std::flush;
    }

    facts.Write_Error = view.Output_Error() != 0 ? view.Output_Error() : json_error;
    if (facts.Write_Error != 0)
        return Write_Failure(err, facts.Write_Error);
    if (csv_error != 0)
        return Exit_Code({.Write_Error = csv_error});
    return Exit_Code(facts);
}
