#pragma once

#include "core/mode.h"
#include "exact/rational.h"
#include "run/caption_store.h"
#include "run/run_search.h"
#include "run/session.h"
#include "search/shared_state.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace cli {
using namespace core;
using namespace search;
using namespace run;

// Whether deviations went over the tolerance, how many checks did (where known) and the report
// text of the first failing line (the lines mode).
struct cOver_Tolerance {
    bool Over = false;
    std::optional<uint64_t> Count;
    std::optional<std::string> First;
};

// One worker's final values, exact, as its row shows them.
struct cWorker_Result {
    int32_t Number = 0;
    uint32_t Begin = 0;
    uint32_t End = 0;
    uint32_t Discrete = 0;
    // The exact time of its sweep, with its fraction (the row shows whole seconds).
    double Seconds = 0.0;
    // 100 once it has finished its range, as its row shows; after a cancel or a failure, the
    // last progress.
    uint32_t Percent = 0;
    uint32_t Percent_Inner = 0;
    long double Deviation = 0.0L;
    // The measured worst exactly (Deviation is its nearest value in the run's precision).
    mpq_class Rational;
    // An unexpected error ended the worker's sweep early (its row reads "Сбой").
    bool Failed = false;
    // 4 values (lines) or 10 (intersections), in the order of the row's coordinate caption.
    std::vector<long double> Coordinates;
    // The worker's analysis, when the run computed one.
    std::optional<cAnalysis> Analysis;
    cOver_Tolerance Over_Tolerance;
};

// One completed run of the series.
struct cRun_Result {
    bool Cancelled = false;
    // The exact time of the run, with its fraction (the labels show whole seconds).
    double Seconds = 0.0;
    cDeviation_Max_Global Overall;
    // The overall worst exactly: the largest of the workers' under an error measure.
    mpq_class Overall_Rational;
    // Over all workers: over when one is; the count when every worker's is known; the first
    // text of the lowest-numbered worker that has one.
    cOver_Tolerance Over_Tolerance;
    std::vector<cWorker_Result> Workers;
    // The run's worst-T lists with their truths.
    cRun_Details Details;
};

// The window's labels for a terminal: the caption store, starting from the window as built (the
// headings, each row's number, "-" elsewhere). A completed run (Run_Ended) is kept and, in text
// output, printed. Reports that the window would show in a box go to `err` without
// waiting. The polling pauses once per pass, so the run notices a worker's end or a cancel
// within Poll_Pause_Ms plus one pass over the rows, whatever the worker count.
class cTerminal_View final : public cCaption_Store {
public:
    struct cConfig {
        cMode Mode = cMode::Lines;
        bool Print_Runs = true; // text output after each run
        bool Progress = false;  // progress on `err` (a terminal)
        uint32_t Top = 1;       // above 1: each run's list as a table after its results
        // A question other than the default one: no report during the run, so a run over the
        // tolerance is summarised on `err` when it completes.
        bool Summarise_Over_Tolerance = false;
    };

    static constexpr unsigned Poll_Pause_Ms = 20;

    // `session` is the one the runs shown run in.
    cTerminal_View(cConfig config, cSession& session, std::ostream& out, std::ostream& err);

    void Process_Messages() override;
    void Pause_After_Row(unsigned row, unsigned count) override;
    void Worker_Finished(unsigned row, const cThread_Deviation_Lines& worker) override;
    void Run_Details_Ready(const cRun_Details& details) override;
    void Run_Ended(const cRun_End& end) override;

    // The message-box service: caption and text on `err`; any thread; never waits for anyone.
    void Report(const std::string& text, const std::string& caption);
    unsigned Reports() const;
    // Completed runs whose over-tolerance summary was printed.
    unsigned Summaries() const;

    const std::vector<cRun_Result>& Runs() const;
    // The figures of the latest completed run's end (the series so far), or none before one.
    const std::optional<cRun_End>& Last_End() const;
    // The error number of the first write of results to `out` that failed, or 0. A failed write
    // also cancels the series: its results could not be delivered.
    int Output_Error() const;
    // Removes the progress lines from the terminal.
    void End_Progress();

private:
    void Complete_Run(const cRun_End& end);
    // The rows and labels as they stand after the run, in the window's words.
    void Print_Run();
    void Print_Over_Tolerance(const cRun_Result& run);
    void Draw_Progress();
    void Clear_Progress_Locked();

    cConfig Config;
    cSession& Session;
    std::ostream& Out;
    std::ostream& Err;

    std::array<std::optional<cWorker_Result>, Max_Threads> Finished;
    std::vector<cRun_Result> Completed;
    std::optional<cRun_End> Latest_End;
    cRun_Details Pending_Details; // of the run that Run_Ended completes next
    unsigned Summary_Count = 0;
    int Output_Errno = 0;

    // Serialises everything written to `err`: reports from workers and the progress lines.
    std::mutex Err_Lock;
    std::atomic<unsigned> Report_Count{0};
    unsigned Progress_Lines = 0; // lines of progress on the terminal now (under Err_Lock)
    // Interface thread only.
    std::optional<std::chrono::steady_clock::time_point> Last_Progress;
};

} // namespace cli
