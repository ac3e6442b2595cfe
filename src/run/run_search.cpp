#include "run/run_search.h"

#include "platform/clock.h"
#include "platform/convert.h"
#include "platform/message_box.h"
#include "platform/system.h"
#include "platform/tone.h"
#include "run/labels.h"
#include "run/run_analysis.h"
#include "run/run_details_build.h"
#include "run/run_sample.h"
#include "run/run_texts.h"
#include "run/time_left.h"
#include "search/shared_state.h"

#include <algorithm>
#include <cassert>
#include <exception>
#include <limits>
#include <stdexcept>

namespace run {
using namespace core;
using namespace search;

using platform::Float_To_Str;

namespace {

// What one run works with: what was asked, the session it runs in and the state it owns.
struct cRun {
    cRun(cDisplay& form, cSession& session, const cSeries_Request& request, cMode mode)
        : Form(form), Session(session), Mode(mode), Question(request.Question),
          Engine(request.Engine),
          Top(std::clamp<uint32_t>(request.Top_Count, 1, cSeries_Request::Top_Count_Max)),
          Analysis(request.Analysis), Count(std::min<uint32_t>(session.Thread_Count, Max_Threads)),
          State(session.Cancel_Flag)
    {
    }
    // The workers hold the state by reference: a run left by an exception still cancels and
    // joins every worker it started before the state goes (after a teardown none is left).
    ~cRun()
    {
        for (unsigned d = 0; d < Count; ++d) {
            if (Session.Threads[d] != nullptr) {
                Session.Cancel_Flag.store(1, std::memory_order_relaxed);
                Session.Threads[d]->Release();
            }
        }
        for (unsigned d = 0; d < Count; ++d) {
            cThread_Deviation_Lines*& worker = Session.Threads[d];
            if (worker == nullptr) {
                continue;
            }
            worker->Release_And_Join();
            delete worker;
            worker = nullptr;
        }
    }
    cRun(const cRun&) = delete;
    cRun& operator=(const cRun&) = delete;

    cDisplay& Form;
    cSession& Session;
    const cMode Mode;
    const cQuestion Question;
    const cIntersection_Engine Engine;
    const uint32_t Top;
    const std::optional<cAnalysis_Options> Analysis;
    const uint32_t Count; // workers
    cRun_State State;
    // Some finished worker went over the tolerance.
    bool Over_Tolerance = false;
    // Why a worker could not be created or started (a thread the system would not give, say).
    std::optional<std::string> Start_Failure;

    bool Cancelled() const { return State.Cancelled(); }
    bool Partial() const { return Cancelled() || State.Worker_Failed || Start_Failure; }
};

// What the run keeps of its workers once they are gone.
struct cCollected {
    std::optional<cRun_Analysis> Analysis;
    // The first failure: a worker's, else the analysis's, else (later) the sample's.
    std::optional<cRun_Failure> Failure;
    // The run's count over the tolerance where its rows show theirs.
    std::optional<uint64_t> Over_Tolerance_Total;
    std::vector<std::vector<cTop_Entry>> Lists;
    std::vector<uint32_t> Numbers;
};

// Whole seconds of a time as "%i".
std::string Seconds_Text(long double seconds)
{
    return std::to_string(Whole_Seconds(seconds));
}

// ---- Setup: the displays reset, the workers started.

void Reset_Displays(cRun& run)
{
    cDisplay& form = run.Form;
    for (const cLabel_Heading& label : Overall_Labels) {
        form.Set_Caption(label.Name, Text_Reset);
    }
    // An earlier run over the tolerance left the overall deviation red.
    if (form.Text_Colour(Label_Deviation_Max.Name) != clWindowText) {
        form.Set_Text_Colour(Label_Deviation_Max.Name, clWindowText);
    }
    run.Session.Cancel_Flag.store(0, std::memory_order_relaxed);
    for (unsigned d = 0; d < run.Count; ++d) {
        for (std::string_view table :
             {Labels_Thread_Begin_End_Discrete, Labels_Thread_Part_Size, Labels_Thread_Time,
              Labels_Thread_Percent, Labels_Thread_Deviation, Labels_Thread_XY}) {
            form.Set_Row_Caption(table, d, Text_Row_Reset);
        }
        if (form.Row_Text_Colour(Labels_Thread_Deviation, d) != clWindowText) {
            form.Set_Row_Text_Colour(Labels_Thread_Deviation, d, clWindowText);
        }
        form.Set_Row_Colour(d, clGray);
    }
}

void Show_Range(cDisplay& form, unsigned d, const cThread_Deviation_Lines& worker)
{
    form.Set_Row_Caption(Labels_Thread_Begin_End_Discrete, d,
                         Text_For + Float_To_Str(worker.Settings.Begin) + Text_Arrow +
                             Float_To_Str(worker.Settings.End) + Text_Step +
                             Float_To_Str(worker.Settings.Discrete()));
    // A range past the axis end (on the default grid, 62 or more workers) has Begin > End: its
    // load is 0, not the wrapped unsigned difference.
    const uint32_t load = worker.Settings.End > worker.Settings.Begin
                              ? worker.Settings.End - worker.Settings.Begin
                              : 0;
    form.Set_Row_Caption(
        Labels_Thread_Part_Size, d,
        Text_Load + Float_To_Str(load) + " (" +
            std::to_string(static_cast<int32_t>(load / worker.Settings.Discrete())) + ")");
}

void Start_Worker(cRun& run, unsigned d, float part_size_float)
{
    const cRange range = Partition(run.Question.Grid, d, run.Count, part_size_float);
    auto* worker = new cThread_Deviation_Lines(true, run.State);
    run.Session.Threads[d] = worker;
    worker->Settings.Mode = run.Mode;
    worker->Settings.Number = static_cast<int32_t>(d + 1);
    worker->Set_Priority_Time_Critical();
    worker->Settings.Begin = range.Begin;
    worker->Settings.End = range.End;
    worker->Settings.Engine = run.Engine;
    worker->Settings.Question = run.Question;
    worker->Settings.Top_Count = run.Top;
    worker->Settings.Analysis = run.Analysis.has_value();
    worker->Settings.Analysis_Tail = run.Analysis.value_or(cAnalysis_Options{}).Tail;
    // The fast engine's intersections sweeps are uneven across the ranges: the workers share
    // them (with a worst-T list of one entry; a longer list stays its worker's own).
    worker->Settings.Share_Calls = run.Count > 1 && run.Mode == cMode::Intersections &&
                                   run.Engine == cIntersection_Engine::Fast && run.Top == 1;
    worker->Progress.Busy.store(1, std::memory_order_relaxed);
    Show_Range(run.Form, d, *worker);
    if (worker->Settings.Share_Calls) {
        run.State.Call_Board.Enroll();
    }
    try {
        worker->Resume();
    } catch (...) {
        // It will never finish by itself: the others must not wait for it.
        if (worker->Settings.Share_Calls) {
            run.State.Call_Board.Finish();
        }
        throw;
    }
}

// A worker that cannot be created or started ends the run early: those already running are
// cancelled and wound down like any run, then the error goes on to the caller.
void Start_Workers(cRun& run)
{
    // The workers sweep once every one has started (or the start has failed).
    run.State.Hold_Start();
    struct cOpen {
        cRun_State& State;
        ~cOpen() { State.Open_Start(); }
    } open{run.State};
    const float part_size_float = Part_Size_Float_For(run.Question.Grid, run.Count);
    for (unsigned d = 0; d < run.Count && !run.Start_Failure; ++d) {
        try {
            Start_Worker(run, d, part_size_float);
        } catch (...) {
            std::string why = "worker " + std::to_string(d + 1) + " could not be started";
            try {
                throw;
            } catch (const std::exception& error) {
                why += std::string(": ") + error.what();
            } catch (...) {
            }
            run.Start_Failure = std::move(why);
            if (run.Session.Threads[d]) {
                run.Session.Threads[d]->Progress.Busy.store(
                    0, std::memory_order_release); // it never ran
            }
            run.Session.Cancel_Flag.store(1, std::memory_order_relaxed);
        }
    }
}

// ---- Monitoring: passes over the rows until no worker is busy.

// `over_tolerance`, when given, follows the deviation as a row's count does.
void Show_Overall_Result(cRun& run, std::optional<uint64_t> over_tolerance = std::nullopt)
{
    const cDeviation_Max_Global record = run.State.Copy_Deviation_Max_Global();
    const long double values[] = {record.Deviation, record.X1, record.Y1, record.X2, record.Y2};
    for (size_t i = 0; i < Overall_Labels.size(); ++i) {
        run.Form.Set_Caption(Overall_Labels[i].Name, Float_To_Str(values[i]));
    }
    if (over_tolerance) {
        run.Form.Set_Caption(Label_Deviation_Max.Name, Float_To_Str(record.Deviation) +
                                                           Text_Over_Tolerance +
                                                           std::to_string(*over_tolerance) + ")");
    }
}

// The run's count over the tolerance where its rows show theirs (a question other than the
// default one, with exact counts): the sum of the finished workers' counts.
std::optional<uint64_t> Over_Tolerance_Total(const cRun& run)
{
    uint64_t total = 0;
    bool over = false;
    for (unsigned i = 0; i < run.Count; ++i) {
        const cThread_Deviation_Lines* worker = run.Session.Threads[i];
        if (worker == nullptr) {
            continue;
        }
        if (!worker->Results.Over_Tolerance_Count_Known) {
            return std::nullopt;
        }
        over = over || worker->Results.Over_Tolerance;
        total += worker->Results.Over_Tolerance_Count;
    }
    if (run.Question.Is_Default() || !over) {
        return std::nullopt;
    }
    return total;
}

std::string Coordinates_Text(const cThread_Deviation_Lines& w, cMode mode)
{
    if (mode == cMode::Lines) {
        return "X1: " + Float_To_Str(w.Results.Worst_Line.X1) +
               ", Y1: " + Float_To_Str(w.Results.Worst_Line.Y1) +
               ", X2: " + Float_To_Str(w.Results.Worst_Line.X2) +
               ", Y2: " + Float_To_Str(w.Results.Worst_Line.Y2);
    }
    return "X1(1): " + Float_To_Str(w.Results.Line1.X1) +
           ", Y1(1): " + Float_To_Str(w.Results.Line1.Y1) +
           ", X2(1): " + Float_To_Str(w.Results.Line1.X2) +
           ", Y2(1): " + Float_To_Str(w.Results.Line1.Y2) +
           "; X1(2): " + Float_To_Str(w.Results.Line2.X1) +
           ", Y1(2): " + Float_To_Str(w.Results.Line2.Y1) +
           ", X2(2): " + Float_To_Str(w.Results.Line2.X2) +
           ", Y2(2): " + Float_To_Str(w.Results.Line2.Y2) +
           "; X12=: " + Float_To_Str(w.Results.X12) + ", Y12: " + Float_To_Str(w.Results.Y12);
}

// The deviation caption of a finished row. On a question other than the default one a worker
// over the tolerance reported nothing during the run: its caption turns red and, where the count
// is exact (the lines mode, the intersections with the analysis), tells how many checks went over.
void Show_Row_Deviation(const cRun& run, unsigned i, const cThread_Deviation_Lines& w)
{
    std::string text = Text_Deviation + Float_To_Str(w.Results.Deviation_Max);
    const bool summarised = !run.Question.Is_Default() && w.Results.Over_Tolerance;
    if (summarised && w.Results.Over_Tolerance_Count_Known) {
        text += Text_Over_Tolerance + std::to_string(w.Results.Over_Tolerance_Count) + ")";
    }
    run.Form.Set_Row_Caption(Labels_Thread_Deviation, i, text);
    if (summarised) {
        run.Form.Set_Row_Text_Colour(Labels_Thread_Deviation, i, clRed);
    }
}

// The final captions of a row whose worker has published its results.
void Show_Finished_Row(cRun& run, unsigned i, const cThread_Deviation_Lines& w)
{
    cDisplay& form = run.Form;
    form.Set_Row_Colour(i, clBlack);
    form.Set_Row_Caption(Labels_Thread_Time, i,
                         Text_Time + Seconds_Text(run.Session.Ticks_To_Seconds(
                                         w.Results.Time_Begin, w.Results.Time_End)));
    if (w.Results.Failed) {
        form.Set_Row_Caption(Labels_Thread_Percent, i, Text_Failed);
        run.State.Worker_Failed = true;
    } else if (!run.Cancelled()) {
        form.Set_Row_Caption(Labels_Thread_Percent, i, Text_Done);
    }
    Show_Row_Deviation(run, i, w);
    form.Set_Row_Caption(Labels_Thread_XY, i, Coordinates_Text(w, run.Mode));
    run.Over_Tolerance = run.Over_Tolerance || w.Results.Over_Tolerance;
    form.Worker_Finished(i, w);
}

// The X1 passes of a worker's range: its values Begin, Begin + D, ... below End.
uint32_t Passes_Of(const cThread_Deviation_Lines& worker)
{
    if (worker.Settings.End <= worker.Settings.Begin || worker.Settings.Discrete() == 0) {
        return 1;
    }
    return (worker.Settings.End - worker.Settings.Begin - 1) / worker.Settings.Discrete() + 1;
}

// The estimate of the time left from the workers running at the pass's start (`states`), shown
// when its text changes. The fast engine's inner figure is its progress over the pass; the
// reference's is over one line 1, so there the pass counts by its outer figure alone.
void Show_Time_Left(cRun& run, const int32_t* states, std::string& shown)
{
    std::vector<cWorker_Progress> running;
    for (unsigned i = 0; i < run.Count; ++i) {
        if (states[i] != 1) {
            continue;
        }
        const cThread_Deviation_Lines& worker = *run.Session.Threads[i];
        const bool pass_inner = run.Mode == cMode::Intersections &&
                                worker.Settings.Engine == cIntersection_Engine::Fast;
        running.push_back(
            {worker.Progress.Percent.load(std::memory_order_relaxed),
             pass_inner ? worker.Progress.Percent_Inner.load(std::memory_order_relaxed) : 0,
             Passes_Of(worker)});
    }
    const std::optional<long double> left =
        Time_Left(running, run.Session.Ticks_To_Seconds(run.State.Time_Run_Begin,
                                                        platform::Query_Performance_Counter()));
    const std::string text = left ? Time_Left_Text(*left) : std::string();
    if (text != shown) {
        run.Form.Set_Caption(Label_Time_Left.Name, text);
        shown = text;
    }
}

// One pass: each row refreshed (a busy one's progress, a newly finished one's final captions),
// the pause and the event pump after every row. True when no worker was busy.
bool Poll_Pass(cRun& run, int32_t* states)
{
    cDisplay& form = run.Form;
    bool done = true;
    Snapshot_Thread_States(run.Session, states);
    for (unsigned i = 0; i < run.Count; ++i) {
        if (states[i] == 1) {
            if (form.Row_Colour(i) != clLime) {
                form.Set_Row_Colour(i, clLime);
            }
            const cThread_Deviation_Lines& worker = *run.Session.Threads[i];
            form.Set_Row_Caption(
                Labels_Thread_Percent, i,
                std::to_string(worker.Progress.Percent.load(std::memory_order_relaxed)) + "% (" +
                    std::to_string(worker.Progress.Percent_Inner.load(std::memory_order_relaxed)) +
                    "%)");
            done = false;
        } else if (states[i] == 0 && form.Row_Colour(i) != clBlack) {
            Show_Finished_Row(run, i, *run.Session.Threads[i]);
        }
        // Once cancelled, the run only waits for its workers to stop: it pauses after the pass's
        // last row alone, so that the cancel shows within the pass it came in (with a pause after
        // every row, the pass after it would take as long again).
        if (!run.Cancelled() || i + 1 == run.Count) {
            form.Pause_After_Row(i, run.Count);
        }
        form.Process_Messages();
        if (form.Context_Menu_Key_Down()) {
            Button_CancelClick(run.Session);
        }
    }
    return done;
}

void Monitor(cRun& run)
{
    int32_t states[Max_Threads];
    std::string time_left_shown;
    bool done = false;
    while (!done) {
        done = Poll_Pass(run, states);
        Show_Overall_Result(run);
        if (run.Analysis) {
            Show_Time_Left(run, states, time_left_shown);
        }
    }
}

// ---- Teardown: the workers' analysis and lists taken, the workers destroyed.

cCollected Tear_Down(cRun& run)
{
    cCollected collected;
    auto& threads = run.Session.Threads;
    // Every worker has published (or never ran): their analysis, before they go.
    for (unsigned i = 0; i < run.Count && !collected.Failure; ++i) {
        if (threads[i] && threads[i]->Results.Failed) {
            collected.Failure = cRun_Failure{"worker", threads[i]->Results.Failure_Why};
        }
    }
    // A failed allocation here loses the analysis, never what the workers found.
    if (run.Analysis) {
        try {
            collected.Analysis = Analyse_Run(
                std::span<const cThread_Deviation_Lines* const>(threads.data(), run.Count),
                run.Mode, *run.Analysis, run.Cancelled() || run.State.Worker_Failed);
        } catch (const std::exception& error) {
            if (!collected.Failure) {
                collected.Failure = cRun_Failure{"analysis", error.what()};
            }
        }
    }
    collected.Over_Tolerance_Total = Over_Tolerance_Total(run);
    // The workers' lists outlive them; slots without a worker (a start that failed) list none.
    collected.Lists.resize(run.Count);
    collected.Numbers.resize(run.Count);
    // Every worker released before any is joined: each frees its own memory on its own thread,
    // side by side with the others, and the joins do not wait on those frees one after another.
    for (unsigned i = 0; i < run.Count; ++i) {
        if (threads[i]) {
            threads[i]->Release();
        }
    }
    for (unsigned i = 0; i < run.Count; ++i) {
        collected.Numbers[i] = i + 1;
        if (threads[i]) {
            threads[i]->Release_And_Join();
            collected.Lists[i] = threads[i]->Results.Top.Entries();
            delete threads[i];
            threads[i] = nullptr;
        }
    }
    return collected;
}

// ---- Result: the time, the tone, the series' labels, then the sample and the details.

// The run's sample, measured on threads of its own while the display goes on with its events
// and shows the share measured. A cancel (the button, the key, a close of the window) stops it:
// a cancel seen before the sample is taken leaves none, whether or not it was complete.
std::optional<cSample> Sample_While_Polling(cRun& run, std::vector<cSample_Range> ranges)
{
    cSession& session = run.Session;
    session.Sample_Running = true;
    struct cClear {
        cSession& Session;
        ~cClear() { Session.Sample_Running = false; }
    } clear{session};
    cSample_Job job(run.Question, std::move(ranges), run.Analysis->Sample, run.Analysis->Seed);
    std::string shown;
    for (;;) {
        const std::string text = Text_Sample_Progress + std::to_string(job.Percent()) + "%";
        if (text != shown) {
            run.Form.Set_Caption(Label_Time_Left.Name, text);
            shown = text;
        }
        run.Form.Process_Messages();
        if (run.Form.Context_Menu_Key_Down()) {
            Button_CancelClick(session);
        }
        if (run.Cancelled()) {
            job.Stop();
        }
        if (job.Done()) {
            break;
        }
        run.Form.Pause_After_Row(0, 1);
    }
    std::optional<cSample> sample = job.Take();
    if (run.Cancelled()) {
        sample.reset();
    }
    return sample;
}

// The final overall labels, the priority back, the run's end and its time shown. Returns the
// run's seconds.
long double Show_Time(cRun& run, const cCollected& collected)
{
    Show_Overall_Result(run, collected.Over_Tolerance_Total);
    // The default question reported every deviation over the tolerance in a box of its own.
    if (run.Over_Tolerance && !run.Question.Is_Default()) {
        run.Form.Set_Text_Colour(Label_Deviation_Max.Name, clRed);
    }
    Set_Process_Priority(0);
    run.State.Time_Run_End = platform::Query_Performance_Counter();
    const long double seconds =
        run.Session.Ticks_To_Seconds(run.State.Time_Run_Begin, run.State.Time_Run_End);
    run.Form.Set_Caption(Label_Time_Last.Name, Seconds_Text(seconds));
    return seconds;
}

// The merged lists with their truths and, when asked for, the analysis with its sample, kept in
// the session and handed to the display. A failed sample leaves the run without one and is the
// run's failure (when nothing failed before).
void Deliver_Details(cRun& run, cCollected& collected, bool partial)
{
    cRun_Details& details = run.Session.Last_Run_Details;
    details = Build_Run_Details(run.Mode, run.Question, partial, run.Top, collected.Lists,
                                collected.Numbers);
    if (collected.Analysis) {
        cRun_Analysis& analysis = *collected.Analysis;
        if (!analysis.Sample_Ranges.empty() && analysis.Run) {
            try {
                analysis.Run->Sample = Sample_While_Polling(run, std::move(analysis.Sample_Ranges));
                analysis.Run->Sample_Stopped = !analysis.Run->Sample;
            } catch (const std::exception& error) {
                if (!collected.Failure) {
                    collected.Failure = cRun_Failure{"sample", error.what()};
                }
            }
        }
        run.Form.Set_Caption(Label_Time_Left.Name, std::string());
        details.Analysis = std::move(analysis.Run);
        details.Worker_Analysis = std::move(analysis.Workers);
    }
    details.Failure = collected.Failure;
    run.Form.Run_Details_Ready(details);
}

} // namespace

int32_t Whole_Seconds(long double seconds)
{
    constexpr long double lowest = std::numeric_limits<int32_t>::min();
    constexpr long double highest = std::numeric_limits<int32_t>::max();
    if (!(seconds >= lowest)) {
        seconds = lowest;
    }
    if (seconds > highest) {
        seconds = highest;
    }
    return static_cast<int32_t>(seconds);
}

bool Refuse_Start_During_Run(const cSession& session)
{
    if (!session.Run_In_Progress()) {
        return false;
    }
    // Nothing waits for the box: the running run's monitoring and timing go on while it is open.
    platform::Message_Box_No_Wait(Text_Refusal, Caption_Refusal);
    return true;
}

std::optional<cRun_Outcome> Run_Search(cDisplay& Form, cSession& session,
                                       const cSeries_Request& request, const cRun_Timed& timed)
{
    // A run still in progress (a Start dispatched by its event pumps) is left as it is.
    if (Refuse_Start_During_Run(session)) {
        return std::nullopt;
    }
    if (!request.Mode) {
        throw std::invalid_argument("a run needs a mode: lines or intersections");
    }
    cRun run(Form, session, request, *request.Mode);
    run.State.Time_Run_Begin = platform::Query_Performance_Counter();
    Reset_Displays(run);
    Set_Process_Priority(1);
    Start_Workers(run);
    Monitor(run);
    cCollected collected = Tear_Down(run);
    const long double seconds = Show_Time(run, collected);
    const bool partial = run.Partial();
    // The workers that started were cancelled: the run ends with what they found.
    if (run.Start_Failure) {
        collected.Failure = cRun_Failure{"worker", *run.Start_Failure};
    }
    // A close during the run cuts the tone: the window goes as soon as the run has ended.
    if (!Form.Closing()) {
        platform::Beep(1000, 1800);
    }
    if (timed) {
        timed(seconds);
    }
    Deliver_Details(run, collected, partial);
    return cRun_Outcome{seconds, run.State.Copy_Deviation_Max_Global(), run.State.Worker_Failed,
                        collected.Failure};
}

} // namespace run
