#include "cli/run_cli.h"

#include "cli/command_line.h"
#include "cli/interrupt.h"
#include "cli/json_report.h"
#include "cli/terminal_view.h"
#include "platform/clock.h"
#include "platform/convert.h"
#include "platform/services.h"
#include "run/labels.h"
#include "run/question_check.h"
#include "run/run_search.h"

#include <exception>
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

} // namespace

int Run_Cli(int argc, const char* const* argv, std::ostream& out, std::ostream& err)
{
    const cParsed_Command_Line parsed = Parse_Command_Line(argc, argv);
    switch (parsed.Outcome) {
    case cParsed_Command_Line::cOutcome::Help:
        out << Usage() << std::flush;
        return 0;
    case cParsed_Command_Line::cOutcome::Bad_Input:
        err << "linedrift-cli: " << parsed.Error << '\n' << Usage() << std::flush;
        return 2;
    case cParsed_Command_Line::cOutcome::Run:
        break;
    }
    const cCommand_Line& options = parsed.Options;

    cInterrupt_Handler interrupt_handler;
    cTerminal_View view({.Mode = options.Mode,
                         .Runs_Text = options.Runs_Text,
                         .Print_Runs = !options.Json,
                         .Progress = isatty(STDERR_FILENO) == 1,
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
    Question = options.Question;
    // Before any worker starts: a grid whose tables cannot be held is refused, as bad input.
    if (const auto refusal =
            Memory_Refusal(options.Question, options.Mode, options.Engine, Thread_Count)) {
        err << "linedrift-cli: " << *refusal << '\n' << std::flush;
        return 2;
    }

    int exit_code = 0;
    try {
        Button_StartClick(view);
    } catch (const std::exception& error) {
        view.End_Progress();
        err << "linedrift-cli: " << error.what() << '\n' << std::flush;
        exit_code = 1;
    }
    view.End_Progress();

    if (options.Json) {
        cSeries_Figures series;
        if (!view.Runs().empty()) {
            series.Time_Min = Label_Number(view, Label_Time_Min);
            series.Time_Max = Label_Number(view, Label_Time_Max);
            series.Count = Label_Number(view, Label_Time_Count);
        }
        out << Json_Report(options, Thread_Count, view.Runs(), series, view.Reports()).dump()
            << '\n'
            << std::flush;
    }

    if (Interrupted())
        return 130;
    if (view.Reports() != 0 || view.Summaries() != 0 || Any_Worker_Failed(view.Runs()))
        return 1;
    return exit_code;
}
