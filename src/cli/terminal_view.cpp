/*
 * Turns the run control's calls and captions into terminal output and a list of finished runs.
 * While a run goes on, the polling calls redraw a progress block on the error stream.
 * Worker_Finished files each worker's values under its row, Run_Details_Ready keeps the run's
 * lists, and Run_Ended joins the two into one record, stores it and prints it if the configuration
 * asks for that. The order counts, because whatever has not arrived by Run_Ended is absent from
 * the record. Writes to the error stream share one mutex, as reports may come from other threads.
 */
#include "cli/terminal_view.h"

#include "cli/interrupt.h"
#include "cli/top_report.h"
#include "core/question_texts.h"
#include "platform/convert.h"
#include "run/labels.h"

#include <algorithm>
#include <cerrno>
#include <sys/ioctl.h>
#include <unistd.h>

namespace cli {
using namespace core;
using namespace search;
using namespace run;

namespace {

// Every label of the main window that the run control writes, in the window's order.
constexpr std::array<cLabel_Heading, 9> Window_Labels{
    Label_Time_Min,         Label_Time_Max,         Label_Time_Count,
    Label_Time_Last,        Label_Deviation_Max,    Label_X1_Deviation_Max,
    Label_Y1_Deviation_Max, Label_X2_Deviation_Max, Label_Y2_Deviation_Max};

// The series' labels, in the window's order from top to bottom.
constexpr std::array<cLabel_Heading, 4> Series_Labels{Label_Time_Min, Label_Time_Max,
                                                      Label_Time_Count, Label_Time_Last};

// Asks about standard error, because progress is drawn on the error stream while the results may
// be redirected. The result is at least 1, so the caller can subtract 1 without wrapping round.
unsigned Terminal_Columns()
{
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    return 80;
}

// The least time between two redraws. Polling passes are about 20 ms apart, so without it nearly
// every pass would rewrite the terminal.
constexpr auto Progress_Interval = std::chrono::milliseconds(100);

} // namespace

// The session and both streams are held by reference and must outlive the view.
cTerminal_View::cTerminal_View(cConfig config, cSession& session, std::ostream& out,
                               std::ostream& err)
    : Config(config), Session(session), Out(out), Err(err)
{
    // The window as built: the labels' headings; each number label reads its row's number, the
    // rest "-", all grey (the store's colour of an unwritten row).
    for (const cLabel_Heading& label : Window_Labels) {
        cCaption_Store::Set_Caption(label.Name, std::string(label.Heading));
    }
    // Covers all Max_Threads rows, whatever the session's thread count is.
    for (unsigned row = 0; row < Max_Threads; ++row) {
        for (std::string_view table : Track_Panel_Tables) {
            Set_Row_Caption(table, row, "-");
        }
        // Rows count from 0 but are shown from 1, so row 0 reads "1".
        Set_Row_Caption(Labels_Thread_Number_Busy, row, std::to_string(row + 1));
    }
}

void cTerminal_View::Process_Messages()
{
    // A run clears Cancel_Flag at its start; a Ctrl-C that came before is applied again here.
    Reapply_Interrupt();
    // Only the drawing depends on this setting; the interrupt above is applied with progress off
    // too.
    if (!Config.Progress) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    // Last_Progress is empty before the first call, so the first progress appears at once.
    if (Last_Progress && now - *Last_Progress < Progress_Interval) {
        return;
    }
    Last_Progress = now;
    Draw_Progress();
}

// Sleeps only after the last row of a pass. With 8 rows, rows 0 to 6 return at once and row 7
// sleeps 20 ms, so a pass costs one pause and not eight.
void cTerminal_View::Pause_After_Row(unsigned row, unsigned count)
{
    if (row + 1 >= count) {
        platform::Sleep(Poll_Pause_Ms);
    }
}

// Copies the worker's final values into its slot of Finished, where they wait for Complete_Run. A
// second call for the same row before then replaces the first.
void cTerminal_View::Worker_Finished(unsigned row, const cThread_Deviation_Lines& worker)
{
    // Finished has exactly Max_Threads slots, so a higher row would write past its end.
    if (row >= Max_Threads) {
        return;
    }
    cWorker_Result result;
    result.Number = worker.Settings.Number;
    result.Begin = worker.Settings.Begin;
    result.End = worker.Settings.End;
    result.Discrete = worker.Settings.Discrete();
    result.Seconds = static_cast<double>(
        Session.Ticks_To_Seconds(worker.Results.Time_Begin, worker.Results.Time_End));
    // The row reads 100% for a worker that finished, unless the run was cancelled.
    const bool done =
        !worker.Results.Failed && Session.Cancel_Flag.load(std::memory_order_relaxed) == 0;
    result.Percent = done ? 100 : worker.Progress.Percent.load(std::memory_order_relaxed);
    result.Percent_Inner = worker.Progress.Percent_Inner.load(std::memory_order_relaxed);
    result.Deviation = worker.Results.Deviation_Max;
    // Under an error measure the exact worst is in Measure_Max. Taking Deviation_Max there would
    // record a rounded value as if it were the exact one.
    result.Rational = Config.Mode == cMode::Intersections &&
                              worker.Settings.Question.Measure != cMeasure::Deviation
                          ? Exact_Value(worker.Results.Measure_Max)
                          : Exact_Value(worker.Results.Deviation_Max);
    result.Failed = worker.Results.Failed;
    if (Config.Mode == cMode::Lines) {
        result.Coordinates = {worker.Results.Worst_Line.X1, worker.Results.Worst_Line.Y1,
                              worker.Results.Worst_Line.X2, worker.Results.Worst_Line.Y2};
    } else {
        result.Coordinates = {worker.Results.Line1.X1, worker.Results.Line1.Y1,
                              worker.Results.Line1.X2, worker.Results.Line1.Y2,
                              worker.Results.Line2.X1, worker.Results.Line2.Y1,
                              worker.Results.Line2.X2, worker.Results.Line2.Y2,
                              worker.Results.X12,      worker.Results.Y12};
    }
    result.Over_Tolerance.Over = worker.Results.Over_Tolerance;
    // An unknown count stays empty, which is not the same as a known 0: it makes the whole run's
    // count unknown in Complete_Run.
    if (worker.Results.Over_Tolerance_Count_Known) {
        result.Over_Tolerance.Count = worker.Results.Over_Tolerance_Count;
    }
    if (!worker.Results.First_Error_Text.empty()) {
        result.Over_Tolerance.First = worker.Results.First_Error_Text;
    }
    Finished[row] = std::move(result);
}

// Only keeps a copy for Complete_Run, so it has to come before Run_Ended. Without it the run's
// record gets default details.
void cTerminal_View::Run_Details_Ready(const cRun_Details& details)
{
    Pending_Details = details;
}

void cTerminal_View::Run_Ended(const cRun_End& end)
{
    Latest_End = end;
    Complete_Run(end);
}

const std::optional<cRun_End>& cTerminal_View::Last_End() const
{
    return Latest_End;
}

// Builds the run's record from Finished and Pending_Details and empties both, so that the next run
// starts with nothing left over.
void cTerminal_View::Complete_Run(const cRun_End& end)
{
    cRun_Result run;
    run.Details = std::move(Pending_Details);
    // A moved-from object may hold anything valid. The fresh value keeps a run that brings no
    // details from showing those of the run before.
    Pending_Details = cRun_Details{};
    run.Cancelled = end.Cancelled;
    run.Seconds = static_cast<double>(end.Seconds);
    run.Overall = end.Overall;
    for (unsigned row = 0; row < Session.Thread_Count; ++row) {
        // A row without a result is left out, so a position in Workers need not equal the row. The
        // analysis is therefore matched by row here, before the result moves away.
        if (Finished[row]) {
            if (row < run.Details.Worker_Analysis.size()) {
                Finished[row]->Analysis = run.Details.Worker_Analysis[row];
            }
            run.Workers.push_back(std::move(*Finished[row]));
        }
        // Moving out of an optional leaves it engaged. Without the reset, the next run could take
        // the emptied result for a worker of its own.
        Finished[row].reset();
    }
    run.Overall_Rational = Exact_Value(run.Overall.Deviation);
    if (run.Details.Mode == cMode::Intersections &&
        run.Details.Question.Measure != cMeasure::Deviation) {
        // Starts again from 0, which also stands when no worker has a larger value. Workers with
        // 1/3, 1/2 and 1/4 give 1/2.
        run.Overall_Rational = 0;
        for (const cWorker_Result& worker : run.Workers) {
            if (worker.Rational > run.Overall_Rational) {
                run.Overall_Rational = worker.Rational;
            }
        }
    }
    // One unknown count makes the total unknown: 3, unknown and 4 leave the run's count empty,
    // where 7 would be too low a claim. With no workers the count is a known 0.
    bool counts_known = true;
    uint64_t count = 0;
    for (const cWorker_Result& worker : run.Workers) {
        run.Over_Tolerance.Over = run.Over_Tolerance.Over || worker.Over_Tolerance.Over;
        counts_known = counts_known && worker.Over_Tolerance.Count.has_value();
        count += worker.Over_Tolerance.Count.value_or(0);
        if (!run.Over_Tolerance.First) {
            run.Over_Tolerance.First = worker.Over_Tolerance.First;
        }
    }
    if (counts_known) {
        run.Over_Tolerance.Count = count;
    }
    // Has to come before the printing: Print_Run reads Completed.back(), and the summary takes the
    // run's number from Completed.size().
    Completed.push_back(std::move(run));
    if (Config.Print_Runs) {
        Print_Run();
    }
    if (Config.Summarise_Over_Tolerance && Completed.back().Over_Tolerance.Over) {
        Print_Over_Tolerance(Completed.back());
    }
}

void cTerminal_View::Print_Over_Tolerance(const cRun_Result& run)
{
    // One line for the run, one per worker over the tolerance, then the first failing line's
    // report as its box would have shown it.
    const auto checks = [](uint64_t count) {
        return std::to_string(count) + (count == 1 ? " check" : " checks");
    };
    // Worker counts of 2 and 1 in the first run give "Over the tolerance of 0.5 in run 1: 3
    // checks; worst deviation ...". When the count is unknown, that part is left out.
    std::string text = "Over the tolerance of 0.5 in run " + std::to_string(Completed.size());
    if (run.Over_Tolerance.Count) {
        text += ": " + checks(*run.Over_Tolerance.Count);
    }
    text += "; worst deviation " + platform::Float_To_Str(run.Overall.Deviation) + "\n";
    for (const cWorker_Result& worker : run.Workers) {
        if (!worker.Over_Tolerance.Over) {
            continue;
        }
        text += "  worker " + std::to_string(worker.Number) + ": deviation " +
                platform::Float_To_Str(worker.Deviation);
        if (worker.Over_Tolerance.Count) {
            text += ", " + checks(*worker.Over_Tolerance.Count) + " over";
        }
        text += "\n";
    }
    if (run.Over_Tolerance.First) {
        text += "First failing line:\n" + *run.Over_Tolerance.First + "\n";
    }

    // The text is complete before the lock is taken, so a worker with a report waits only for the
    // write itself.
    std::lock_guard<std::mutex> lock(Err_Lock);
    Clear_Progress_Locked();
    Err << text << std::flush;
    ++Summary_Count;
}

unsigned cTerminal_View::Summaries() const
{
    return Summary_Count;
}

// Reads the rows and labels from the caption store and not from the run's record, so it must be
// called before the next run overwrites them. The measure and the table of worst cases come from
// Completed.back().
void cTerminal_View::Print_Run()
{
    std::string text;
    for (unsigned row = 0; row < Session.Thread_Count; ++row) {
        for (size_t column = 0; column < Track_Panel_Tables.size(); ++column) {
            if (column != 0) {
                text += " | ";
            }
            text += Row_Caption(Track_Panel_Tables[column], row);
        }
        text += '\n';
    }
    // What the worst values measure, in the intersections mode.
    if (!Completed.empty() && Completed.back().Details.Mode == cMode::Intersections) {
        text += Text_Measure.Shown() + " " +
                Measure_Text(Completed.back().Details.Question.Measure).Shown() + '\n';
    }
    for (const cLabel_Heading& label : Overall_Labels) {
        text += std::string(label.Heading) + ": " + Caption(label.Name) + '\n';
    }
    for (const cLabel_Heading& label : Series_Labels) {
        text += std::string(label.Heading) + ": " + Caption(label.Name) + '\n';
    }
    text += '\n';
    if (Config.Top > 1 && !Completed.empty()) {
        text += Top_Table(Completed.back().Details) + '\n';
    }

    // Progress and results may share one terminal: take the progress off first.
    std::lock_guard<std::mutex> lock(Err_Lock);
    // Also flushes the error stream, so the progress is gone from a shared terminal before the
    // results reach it through the other stream.
    Clear_Progress_Locked();
    // Streams keep no error number, so errno is cleared first: a value found after a failed write
    // is then not left from an earlier call. EIO is used when errno is still 0.
    errno = 0;
    Out << text << std::flush;
    // A failed stream stays failed, so later runs would fail here too. The second test keeps the
    // first error number and cancels only once.
    if (!Out && Output_Errno == 0) {
        Output_Errno = errno != 0 ? errno : EIO;
        Button_CancelClick(Session);
    }
}

// Takes the progress off before writing; the next redraw puts it back below the report.
void cTerminal_View::Report(const std::string& text, const std::string& caption)
{
    std::lock_guard<std::mutex> lock(Err_Lock);
    Clear_Progress_Locked();
    Err << caption << '\n' << text << '\n' << std::flush;
    Report_Count.fetch_add(1, std::memory_order_relaxed);
}

unsigned cTerminal_View::Reports() const
{
    return Report_Count.load(std::memory_order_relaxed);
}

const std::vector<cRun_Result>& cTerminal_View::Runs() const
{
    return Completed;
}

int cTerminal_View::Output_Error() const
{
    return Output_Errno;
}

// Rewrites the previous block in place. The cursor is left on the block's last line, with no line
// break after it, so moving up Progress_Lines - 1 lines reaches its top.
void cTerminal_View::Draw_Progress()
{
    // Fixed cells ("12: 100% (99%)" at most), as many to a line as the terminal is wide.
    const unsigned rows = Session.Thread_Count;
    const size_t number_width = std::to_string(rows).size();
    const size_t cell = number_width + 2 + 11 + 2;
    // With 8 rows a cell is 1 + 2 + 11 + 2 = 16 wide, so 80 columns hold 79 / 16 = 4 cells. The
    // column kept free stops a full line from wrapping, which would upset the count of lines to
    // move up. A very narrow terminal still gets one cell per line.
    const size_t per_line = std::max<size_t>(1, (Terminal_Columns() - 1) / cell);
    std::vector<std::string> lines;
    for (unsigned row = 0; row < rows; ++row) {
        if (row % per_line == 0) {
            lines.emplace_back();
        }
        std::string entry =
            std::to_string(row + 1) + ": " + Row_Caption(Labels_Thread_Percent, row);
        // Pads each entry that has another after it on its line. The maximum keeps resize from
        // cutting an entry longer than a cell.
        if (row % per_line != per_line - 1 && row + 1 < rows) {
            entry.resize(std::max(entry.size(), cell), ' ');
        }
        lines.back() += entry;
    }
    // A run with its analysis tells what is left of it on a line of its own.
    if (std::string left = Caption(Label_Time_Left.Name); !left.empty()) {
        lines.push_back(std::move(left));
    }

    std::lock_guard<std::mutex> lock(Err_Lock);
    std::string block = "\r";
    // Three lines need a move of 2. For a single line the sequence is left out, since terminals
    // commonly take a count of 0 as 1.
    if (Progress_Lines > 1) {
        block += "\033[" + std::to_string(Progress_Lines - 1) + "A";
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i != 0) {
            block += '\n';
        }
        // Erases what a longer earlier line left to the right.
        block += lines[i] + "\033[K";
    }
    // Erases lines below when the block has shrunk, for example once the time-left line is gone.
    block += "\033[J";
    Err << block << std::flush;
    Progress_Lines = static_cast<unsigned>(lines.size());
}

// The caller must hold Err_Lock. The mutex is not recursive, so locking it again here would not
// work.
void cTerminal_View::Clear_Progress_Locked()
{
    // With progress switched off this is always the case, so no escape sequences get into a
    // redirected error stream.
    if (Progress_Lines == 0) {
        return;
    }
    std::string block = "\r";
    if (Progress_Lines > 1) {
        block += "\033[" + std::to_string(Progress_Lines - 1) + "A";
    }
    block += "\033[J";
    Err << block << std::flush;
    Progress_Lines = 0;
}

void cTerminal_View::End_Progress()
{
    std::lock_guard<std::mutex> lock(Err_Lock);
    Clear_Progress_Locked();
}

} // namespace cli
