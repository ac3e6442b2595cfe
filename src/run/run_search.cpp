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
#include "search/call_board.h"
#include "search/shared_state.h"

#include <algorithm>
#include <exception>
#include <limits>

using platform::Float_To_Str;

namespace {

cRun_Details Last_Details;
// A run is measuring its sample, its workers gone: a Start in its event pumps is refused.
bool Sample_Running = false;

// Whole seconds of a time, truncated toward zero, as "%i".
std::string Whole_Seconds(long double seconds)
{
    constexpr long double lowest = std::numeric_limits<int32_t>::min();
    constexpr long double highest = std::numeric_limits<int32_t>::max();
    if (!(seconds >= lowest))
        seconds = lowest;
    if (seconds > highest)
        seconds = highest;
    return std::to_string(static_cast<int32_t>(seconds));
}

// `over_tolerance`, when given, follows the deviation as a row's count does.
void Show_Overall_Result(cDisplay& form, std::optional<uint64_t> over_tolerance = std::nullopt)
{
    const cDeviation_Max_Global record = Copy_Deviation_Max_Global();
    const long double values[] = {record.Deviation, record.X1, record.Y1, record.X2, record.Y2};
    for (size_t i = 0; i < Overall_Labels.size(); ++i)
        form.Set_Caption(Overall_Labels[i].Name, Float_To_Str(values[i]));
    if (over_tolerance)
        form.Set_Caption(Label_Deviation_Max.Name, Float_To_Str(record.Deviation) +
                                                       Text_Over_Tolerance +
                                                       std::to_string(*over_tolerance) + ")");
}

// The run's count over the tolerance where its rows show theirs (a question other than the
// default one, with exact counts): the sum of the finished workers' counts.
std::optional<uint64_t> Over_Tolerance_Total(unsigned count, const cQuestion& question)
{
    uint64_t total = 0;
    bool over = false;
    for (unsigned i = 0; i < count; ++i) {
        const cThread_Deviation_Lines* worker = Threads[i];
        if (worker == nullptr)
            continue;
        if (!worker->Over_Tolerance_Count_Known)
            return std::nullopt;
        over = over || worker->Over_Tolerance;
        total += worker->Over_Tolerance_Count;
    }
    if (question.Is_Default() || !over)
        return std::nullopt;
    return total;
}

std::string Coordinates_Text(const cThread_Deviation_Lines& w, int32_t mode)
{
    if (mode == 0)
        return "X1: " + Float_To_Str(w.X1_Deviation_Max) + ", Y1: " + Float_To_Str(w.Y1_Deviation_Max) +
               ", X2: " + Float_To_Str(w.X2_Deviation_Max) + ", Y2: " + Float_To_Str(w.Y2_Deviation_Max);
    return "X1(1): " + Float_To_Str(w.X1_Line1) + ", Y1(1): " + Float_To_Str(w.Y1_Line1) +
           ", X2(1): " + Float_To_Str(w.X2_Line1) + ", Y2(1): " + Float_To_Str(w.Y2_Line1) +
           "; X1(2): " + Float_To_Str(w.X1_Line2) + ", Y1(2): " + Float_To_Str(w.Y1_Line2) +
           ", X2(2): " + Float_To_Str(w.X2_Line2) + ", Y2(2): " + Float_To_Str(w.Y2_Line2) +
           "; X12=: " + Float_To_Str(w.X12) + ", Y12: " + Float_To_Str(w.Y12);
}

// The deviation caption of a finished row. On a question other than the default one a worker
// over the tolerance reported nothing during the run: its caption turns red and, where the count
// is exact (the lines mode, the intersections with the analysis), tells how many checks went over.
void Show_Row_Deviation(cDisplay& form, unsigned i, const cThread_Deviation_Lines& w,
                        const cQuestion& question)
{
    std::string text = Text_Deviation + Float_To_Str(w.Deviation_Max);
    const bool summarised = !question.Is_Default() && w.Over_Tolerance;
    if (summarised && w.Over_Tolerance_Count_Known)
        text += Text_Over_Tolerance + std::to_string(w.Over_Tolerance_Count) + ")";
    form.Set_Row_Caption(Labels_Thread_Deviation, i, text);
    if (summarised)
        form.Set_Row_Text_Colour(Labels_Thread_Deviation, i, clRed);
}

// The final captions of a row whose worker has published its results.
void Show_Finished_Row(cDisplay& form, unsigned i, const cThread_Deviation_Lines& w, int32_t mode,
                       const cQuestion& question)
{
    form.Set_Row_Colour(i, clBlack);
    form.Set_Row_Caption(Labels_Thread_Time, i,
                         Text_Time + Whole_Seconds(Ticks_To_Seconds(w.Time_Begin, w.Time_End)));
    if (w.Failed) {
        form.Set_Row_Caption(Labels_Thread_Percent, i, Text_Failed);
        Worker_Failed = true;
    } else if (Cancel_Flag.load(std::memory_order_relaxed) == 0) {
        form.Set_Row_Caption(Labels_Thread_Percent, i, Text_Done);
    }
    Show_Row_Deviation(form, i, w, question);
    if (mode == 0 || mode == 1)
        form.Set_Row_Caption(Labels_Thread_XY, i, Coordinates_Text(w, mode));
    form.Worker_Finished(i, w);
}

void Start_Worker(cDisplay& form, unsigned d, uint32_t count, float part_size_float, int32_t mode,
                  const cQuestion& question, uint32_t top)
{
    const cRange range = Partition(question.Grid, d, count, part_size_float);
    auto* worker = new cThread_Deviation_Lines(true);
    Threads[d] = worker;
    worker->Mode = mode;
    worker->Number = static_cast<int32_t>(d + 1);
    worker->Set_Priority_Time_Critical();
    worker->Begin = range.Begin;
    worker->End = range.End;
    worker->Discrete = question.Grid.Step;
    worker->Engine = Intersection_Engine;
    worker->Question = question;
    worker->Top_Count = top;
    worker->Analysis = Analysis_Requested;
    worker->Analysis_Tail = Analysis_Options.Tail;
    // The analysis's intersections sweeps are uneven across the ranges: the workers share them.
    worker->Share_Calls = Analysis_Requested && mode == 1 &&
                          Intersection_Engine == cIntersection_Engine::Fast;
    worker->Busy.store(1, std::memory_order_relaxed);

    form.Set_Row_Caption(Labels_Thread_Begin_End_Discrete, d,
                         Text_For + Float_To_Str(worker->Begin) + Text_Arrow +
                             Float_To_Str(worker->End) + Text_Step + Float_To_Str(worker->Discrete));
    // A range past the axis end (on the default grid, 62 or more workers) has Begin > End: its
    // load is 0, not the wrapped unsigned difference.
    const uint32_t load = worker->End > worker->Begin ? worker->End - worker->Begin : 0;
    form.Set_Row_Caption(Labels_Thread_Part_Size, d,
                         Text_Load + Float_To_Str(load) + " (" +
                             std::to_string(static_cast<int32_t>(load / worker->Discrete)) + ")");
    if (worker->Share_Calls)
        Call_Board.Enroll();
    try {
        worker->Resume();
    } catch (...) {
        // It will never finish by itself: the others must not wait for it.
        if (worker->Share_Calls)
            Call_Board.Finish();
        throw;
    }
}

// The X1 passes of a worker's range: its values Begin, Begin + D, ... below End.
uint32_t Passes_Of(const cThread_Deviation_Lines& worker)
{
    if (worker.End <= worker.Begin || worker.Discrete == 0)
        return 1;
    return (worker.End - worker.Begin - 1) / worker.Discrete + 1;
}

// The estimate of the time left from the workers running at the pass's start (`states`), shown
// when its text changes. The fast engine's inner figure is its progress over the pass; the
// reference's is over one line 1, so there the pass counts by its outer figure alone.
void Show_Time_Left(cDisplay& form, const int32_t* states, unsigned count, int32_t mode,
                    int64_t time_begin, std::string& shown)
{
    std::vector<cWorker_Progress> running;
    for (unsigned i = 0; i < count; ++i) {
        if (states[i] != 1)
            continue;
        const cThread_Deviation_Lines& worker = *Threads[i];
        const bool pass_inner = mode == 1 && worker.Engine == cIntersection_Engine::Fast;
        running.push_back({worker.Percent.load(std::memory_order_relaxed),
                           pass_inner ? worker.Percent_Inner.load(std::memory_order_relaxed) : 0,
                           Passes_Of(worker)});
    }
    const std::optional<long double> left =
        Time_Left(running, Ticks_To_Seconds(time_begin, platform::Query_Performance_Counter()));
    const std::string text = left ? Time_Left_Text(*left) : std::string();
    if (text != shown) {
        form.Set_Caption(Label_Time_Left.Name, text);
        shown = text;
    }
}

// The run's sample, measured on threads of its own while the display goes on with its events
// and shows the share measured. A cancel (the button, the key, a close of the window) stops it:
// a cancel seen before the sample is taken leaves none, whether or not it was complete.
std::optional<cSample> Sample_While_Polling(cDisplay& form, const cQuestion& question,
                                            std::vector<cSample_Range> ranges,
                                            const cAnalysis_Options& options)
{
    Sample_Running = true;
    struct cClear {
        ~cClear() { Sample_Running = false; }
    } clear;
    cSample_Job job(question, std::move(ranges), options.Sample, options.Seed);
    std::string shown;
    for (;;) {
        const std::string text = Text_Sample_Progress + std::to_string(job.Percent()) + "%";
        if (text != shown) {
            form.Set_Caption(Label_Time_Left.Name, text);
            shown = text;
        }
        form.Process_Messages();
        if (form.Context_Menu_Key_Down())
            Cancel_Flag.store(1, std::memory_order_relaxed);
        if (Cancel_Flag.load(std::memory_order_relaxed) != 0)
            job.Stop();
        if (job.Done())
            break;
        form.Pause_After_Row(0, 1);
    }
    std::optional<cSample> sample = job.Take();
    if (Cancel_Flag.load(std::memory_order_relaxed) != 0)
        sample.reset();
    return sample;
}

} // namespace

bool Run_Search(cDisplay& Form, int32_t Mode)
{
    return Run_Search(Form, Mode, Question);
}

bool Run_Search(cDisplay& Form, int32_t Mode, const cQuestion& question)
{
    // The run before is still measuring its sample: refused before it is touched.
    if (Sample_Running) {
        platform::Message_Box(Text_Refusal, Caption_Refusal);
        return false;
    }
    Time_Run_Begin = platform::Query_Performance_Counter();
    // Read once: a click during the run's event pumps changes the next run, not this one.
    const uint32_t top = std::clamp<uint32_t>(Top_Count, 1, Top_Count_Max);
    const float Part_Size_Float = Part_Size_Float_For(question.Grid, Thread_Count);
    for (const cLabel_Heading& label : Overall_Labels)
        Form.Set_Caption(label.Name, Text_Reset);
    // An earlier run over the tolerance left the overall deviation red.
    if (Form.Text_Colour(Label_Deviation_Max.Name) != clWindowText)
        Form.Set_Text_Colour(Label_Deviation_Max.Name, clWindowText);
    Cancel_Flag.store(0, std::memory_order_relaxed);

    int32_t States[Max_Threads];
    Snapshot_Thread_States(States);
    const uint32_t count = std::min<uint32_t>(Thread_Count, Max_Threads);
    for (unsigned d = 0; d < count; ++d) {
        for (std::string_view table :
             {Labels_Thread_Begin_End_Discrete, Labels_Thread_Part_Size, Labels_Thread_Time,
              Labels_Thread_Percent, Labels_Thread_Deviation, Labels_Thread_XY})
            Form.Set_Row_Caption(table, d, Text_Row_Reset);
        if (Form.Row_Text_Colour(Labels_Thread_Deviation, d) != clWindowText)
            Form.Set_Row_Text_Colour(Labels_Thread_Deviation, d, clWindowText);
        Form.Set_Row_Colour(d, clGray);
        if (States[d] != -1) {
            platform::Message_Box(Text_Refusal, Caption_Refusal);
            return false;
        }
    }

    {
        std::lock_guard<std::mutex> lock(Deviation_Lock);
        Deviation_Max_Global = cDeviation_Max_Global{};
    }
    Analysis_Worst_Binade.store(INT32_MIN, std::memory_order_relaxed);
    Worker_Failed = false;
    Set_Process_Priority(1);

    // A worker that cannot be created or started ends the run early: those already running are
    // cancelled and wound down like any run, then the error goes on to the caller.
    std::exception_ptr start_error;
    for (unsigned d = 0; d < count && !start_error; ++d) {
        try {
            Start_Worker(Form, d, count, Part_Size_Float, Mode, question, top);
        } catch (...) {
            start_error = std::current_exception();
            if (Threads[d])
                Threads[d]->Busy.store(0, std::memory_order_release); // it never ran
            Cancel_Flag.store(1, std::memory_order_relaxed);
        }
    }

    bool over_tolerance = false;
    // A refused Start in the loop's event pumps rewrites Time_Run_Begin: the estimate keeps this.
    const int64_t time_begin = Time_Run_Begin;
    std::string time_left_shown;
    bool done = false;
    while (!done) {
        done = true;
        Snapshot_Thread_States(States);
        for (unsigned i = 0; i < count; ++i) {
            if (States[i] == 1) {
                if (Form.Row_Colour(i) != clLime)
                    Form.Set_Row_Colour(i, clLime);
                const cThread_Deviation_Lines& worker = *Threads[i];
                Form.Set_Row_Caption(
                    Labels_Thread_Percent, i,
                    std::to_string(worker.Percent.load(std::memory_order_relaxed)) + "% (" +
                        std::to_string(worker.Percent_Inner.load(std::memory_order_relaxed)) + "%)");
                done = false;
            } else if (States[i] == 0 && Form.Row_Colour(i) != clBlack) {
                Show_Finished_Row(Form, i, *Threads[i], Mode, question);
                over_tolerance = over_tolerance || Threads[i]->Over_Tolerance;
            }
            Form.Pause_After_Row(i, count);
            Form.Process_Messages();
            if (Form.Context_Menu_Key_Down())
                Cancel_Flag.store(1, std::memory_order_relaxed);
        }
        Show_Overall_Result(Form);
        if (Analysis_Requested)
            Show_Time_Left(Form, States, count, Mode, time_begin, time_left_shown);
    }

    // Every worker has published (or never ran): their analysis, before they go.
    std::optional<cRun_Analysis> analysis;
    const cAnalysis_Options analysis_options = Analysis_Options;
    if (Analysis_Requested)
        analysis = Analyse_Run(
            std::span<const cThread_Deviation_Lines* const>(Threads.data(), count), Mode,
            analysis_options, Cancel_Flag.load(std::memory_order_relaxed) != 0 || Worker_Failed);

    const std::optional<uint64_t> over_tolerance_total = Over_Tolerance_Total(count, question);
    // The workers' lists outlive them; slots without a worker (a start that failed) list none.
    std::vector<std::vector<cTop_Entry>> lists(count);
    std::vector<uint32_t> numbers(count);
    for (unsigned i = 0; i < count; ++i) {
        numbers[i] = i + 1;
        if (Threads[i]) {
            Threads[i]->Release_And_Join();
            lists[i] = Threads[i]->Top.Entries();
            delete Threads[i];
            Threads[i] = nullptr;
        }
    }
    Show_Overall_Result(Form, over_tolerance_total);
    // The default question reported every deviation over the tolerance in a box of its own.
    if (over_tolerance && !question.Is_Default())
        Form.Set_Text_Colour(Label_Deviation_Max.Name, clRed);
    Set_Process_Priority(0);
    Time_Run_End = platform::Query_Performance_Counter();
    Form.Set_Caption(Label_Time_Last.Name, Whole_Seconds(Ticks_To_Seconds(Time_Run_Begin, Time_Run_End)));
    // After the timing: the merged list and the truths are the interface thread's work.
    const bool partial =
        Cancel_Flag.load(std::memory_order_relaxed) != 0 || Worker_Failed || start_error;
    Last_Details = Build_Run_Details(Mode, question, partial, top, lists, numbers);
    std::exception_ptr sample_error;
    if (analysis) {
        if (!analysis->Sample_Ranges.empty() && analysis->Run) {
            try {
                analysis->Run->Sample = Sample_While_Polling(
                    Form, question, std::move(analysis->Sample_Ranges), analysis_options);
                analysis->Run->Sample_Stopped = !analysis->Run->Sample;
            } catch (...) {
                sample_error = std::current_exception(); // the run ends without its sample
            }
        }
        Form.Set_Caption(Label_Time_Left.Name, std::string());
        Last_Details.Analysis = std::move(analysis->Run);
        Last_Details.Worker_Analysis = std::move(analysis->Workers);
    }
    Form.Run_Details_Ready(Last_Details);
    if (start_error)
        std::rethrow_exception(start_error);
    if (sample_error)
        std::rethrow_exception(sample_error);
    platform::Beep(1000, 1800);
    return true;
}

const cRun_Details& Last_Run_Details()
{
    return Last_Details;
}
