#pragma once

#include "core/exact_error.h"
#include "core/line.h"
#include "core/line_point.h"
#include "core/mode.h"
#include "core/question.h"
#include "platform/thread.h"
#include "search/fast_stats.h"
#include "search/pair_record.h"
#include "search/pair_sink.h"
#include "search/shared_state.h"
#include "search/sweep_grid.h"
#include "search/top_list.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace search {
using namespace core;

class cFast_Errors;
class cFast_Intersections;

// How a worker sweeps the intersections mode: the reference sweep as written, or the fast engine
// that gives the same results to the last bit by doing less work.
enum class cIntersection_Engine : uint8_t { Reference, Fast };

// Progress over the X1 range: 100 - ((End - X1) * 100 / (End - Begin)), in the run's precision
// in that order, truncated toward zero; floor(100 i / n) for the i-th of n values.
template <class Real> uint32_t Outer_Percent(Real x1, uint32_t begin, uint32_t end);
// Progress of line 2's Y1: 100 - ((N·D - Y1) * 100 * R), in that order, truncated toward zero;
// floor(5k / 3) for Y1 = k * 2,160,000 on the default grid.
template <class Real> uint32_t Inner_Percent(Real y1, const cSweep_Grid<Real>& grid);

// The line-1 points of the X1 pass at `x1` in sweep order, with line 1's X nudge: Y1, X2, Y2
// over the grid, X2 moved by 1 from X1 upward. Replaces `points`.
void Line1_Points_Of_Pass(const cGrid& grid, long double x1, std::vector<cLine_Point>& points);

// What the owner sets before the start: read only once the worker runs.
struct cSweep_Settings {
    cMode Mode = cMode::Lines;
    // Slot index + 1.
    int32_t Number = 0;
    uint32_t Begin = 0;
    uint32_t End = 0;
    // The lines mode ignores it.
    cIntersection_Engine Engine = cIntersection_Engine::Reference;
    // The precision and the grid of the sweep; the sweep takes its step and bound from Grid. The
    // default question shows a box per deviation over the tolerance and records the marker; any
    // other measures every deviation as itself and shows no box.
    cQuestion Question = Default_Question;
    // The sweep also tallies every deviation it measures (the lines mode: each of a line's four
    // checks; the intersections mode: each evaluated pair's larger of X and Y) and keeps the
    // worst one per first point (X1, Y1).
    bool Analysis = false;
    // The analysis's tail depth: the fast engine counts exactly every binade from its worst down
    // this many below it (the run's tail lies within).
    uint32_t Analysis_Tail = 3;
    // Set with Run.Call_Board.Enroll() (search/call_board.h): the fast engine's intersections
    // sweeps hand their line-1 groups out through the run's call board, and once its own range is
    // swept (and published) the worker helps the others' until every worker of the run has swept
    // its own.
    bool Share_Calls = false;
    // T of the worst-T list, 1 to 1000.
    uint32_t Top_Count = 1;

    // The grid step D, from the question.
    uint32_t Discrete() const { return Question.Grid.Step; }
};

// What the display reads while the worker runs.
struct cSweep_Progress {
    // 1 from before the start until every result is published; cleared with release.
    std::atomic<uint8_t> Busy{0};
    std::atomic<uint32_t> Percent{0};
    std::atomic<uint32_t> Percent_Inner{0};
};

// What the worker publishes with Busy = 0. Deviation_Max is the worst case of either mode; the
// intersections mode's ten coordinates come from cPair_Record.
struct cSweep_Results : cPair_Record {
    int64_t Time_Begin = 0;
    int64_t Time_End = 0;
    // The lines mode's worst line.
    cLine_Point Worst_Line;
    // The intersections record's formula: 2 when its Y deviation set it, else 1; under an error
    // measure the measured formula, and Record_Axis the coordinate whose error set it (1 X, 2 Y).
    uint8_t Record_Formula = 0;
    uint8_t Record_Axis = 0;
    // Under an error measure the worst true error exactly; Deviation_Max is its nearest value in
    // the run's precision. Every comparison of the sweep takes the exact values.
    cExact_Error Measure_Max;
    // Some deviation went over the tolerance:
    bool Over_Tolerance = false;
    // How many (each of a line's four checks counts); known in the lines mode and on the
    // default question.
    uint64_t Over_Tolerance_Count = 0;
    bool Over_Tolerance_Count_Known = false;
    // The lines mode's Error_Text of its first failing line in sweep order; empty when none.
    std::string First_Error_Text;
    // An unexpected error (a failed allocation, say) ended the sweep early.
    bool Failed = false;
    // Why it failed, as its report said.
    std::string Failure_Why;
    // With the analysis on. In the intersections mode the tally's Over_Tolerance counts each of
    // X and Y measured over the tolerance.
    std::unique_ptr<cDeviation_Tally> Tally;
    // The worst measured deviation per first point: index (Y1 / D)·N + X1 / D; -1 where none.
    std::vector<long double> Heat_Worst;
    // A cancel (or a failure) stopped the sweep: the analysis covers only the work done.
    bool Analysis_Partial = false;
    // The worker's worst-T list; its first entry is the worst case.
    cTop_List Top;
    // What the fast intersections engine did over the range (its phases' times and its work).
    cFast_Stats Fast_Stats;
};

// One worker of a run: sweeps the lines or the pairs of lines whose first X1 is in [Begin, End),
// keeps its worst case, merges it into its run's Deviation_Max_Global, publishes its results,
// clears Busy and parks until its owner destroys it. An intersections engine sees it
// as a cPair_Sink.
class cThread_Deviation_Lines final : public platform::cThread, public cPair_Sink {
public:
    // The state of the run the worker belongs to: its cancel flag, its record, its call board.
    cRun_State& Run;
    cSweep_Settings Settings;
    cSweep_Progress Progress;
    cSweep_Results Results;

    cThread_Deviation_Lines(bool create_suspended, cRun_State& run);
    ~cThread_Deviation_Lines() override;

    // Sweeps every line 2 of [Begin, End) against each of `points` in turn, exactly as the full
    // sweep's pair step would at those points of line 1, with the selected engine, updating the
    // record. Returns false when a cancel stopped it. Runs on the calling thread; for tests and
    // benchmarks that reach deep pairs without a whole sweep.
    bool Sweep_Intersections(std::span<const cLine_Point> points);
    // Makes an empty tally and heat map for the analysis (the sweep does it when Analysis is set;
    // tests that call Sweep_Intersections do it themselves).
    void Start_Analysis();
    // The same with the reference pair step whatever the engine.
    bool Sweep_Intersections_Reference(std::span<const cLine_Point> points);

    // The pair step: line 2 over [Begin, End) against line 1 as it stands (K1 and B1 are computed
    // here). Returns false when a cancel stopped it.
    template <class Real> bool Pair_Step(cLine_Of<Real>& line1, cLine_Of<Real>& line2);

    // Makes the worst-T list empty for Top_Count entries of the worker's mode; Execute does it
    // before the sweep, a caller of Sweep_Intersections before its first call.
    void Reset_Top();
    // With T = 1 the list is the record itself: fills it from the record (Execute does it after
    // the sweep). With T above 1 the sweep keeps the list and this does nothing.
    void Finish_Top();

    // Whether the calling thread's unit for the question's precision computes as the bounds and
    // the reference assume (x87: 64-bit significand, to nearest; SSE: to nearest, no flush to
    // zero, no denormals as zero).
    bool Unit_Is_Right() const;

    // cPair_Sink, for the fast engine.
    const cPair_Record& Record() const override { return Results; }
    void Set_Record(const cPair_Record& record, uint8_t formula) override;
    const cExact_Error& Measure_Record() const override { return Results.Measure_Max; }
    void Set_Measure_Record(const cPair_Record& record, const cExact_Error& error,
                            uint8_t axis) override;
    const cTop_List& Top() const override { return Results.Top; }
    // Offers a pair to the worst-T list as the entry of the larger of its two deviations.
    void Offer_Pair(const cEvaluated_Pair& pair) override;
    void Offer_Measured_Pair(const cMeasured_Pair& pair) override;
    std::vector<cTop_Entry*> Entries_Of_Call() override;
    void Report(long double diff) override;
    void Show_Progress(uint32_t percent) override;
    const cAnalysis_Target* Analysis() override;
    bool Shares_Calls() const override;
    bool Sweep_Every_Pair(std::span<const cLine_Point> points) override;

protected:
    void Execute() override;

private:
    template <class Real> void Execute_In();
    template <class Real> void Publish_Lines(const cLine_Of<Real>& line1);
    template <class Real> bool Sweep(cLine_Of<Real>& line1, cLine_Of<Real>& line2);
    template <class Real, bool top_lines>
    bool Sweep_As(cLine_Of<Real>& line1, cLine_Of<Real>& line2);
    template <class Real, bool top_lines> void Lines_Pass(cLine_Of<Real>& line1);
    template <class Real> void Line_Step_Top(cLine_Of<Real>& line1);
    template <class Real> bool Sweep_Fast_Pass(cLine_Of<Real>& line1);
    cFast_Intersections& Fast_Engine();
    template <class Real> void Line_Step(cLine_Of<Real>& line1);
    // `error_text` in Russian, kept as First_Error_Text; `shown_text` in the user's language,
    // boxed.
    [[gnu::noinline, gnu::cold]] void Line_Failed(const std::string& error_text,
                                                  const std::string& shown_text, bool report);
    template <class Real> bool Sweep_Reference_Of(std::span<const cLine_Point> points);
    // The pair step with the default question's boxes and marker, or measuring as itself.
    template <class Real, bool boxes, bool top, bool analysed>
    [[gnu::always_inline]] bool Pair_Step_As(cLine_Of<Real>& line1, cLine_Of<Real>& line2);
    // One pair of the step that passed both slope tests: measured, tallied, recorded, offered.
    template <class Real, bool boxes, bool top, bool analysed>
    [[gnu::always_inline]] void Pair_At(const cLine_Of<Real>& line1, const cLine_Of<Real>& line2,
                                        uint64_t point, uint32_t index);
    // The pair step of an error measure: each evaluated pair's measured formula against the
    // exact intersection, X then Y, under the same rules.
    template <class Real, bool top, bool analysed>
    bool Pair_Step_Error(cLine_Of<Real>& line1, cLine_Of<Real>& line2);
    template <class Real>
    void Offer_Error_Pair(const cLine_Of<Real>& line1, const cLine_Of<Real>& line2,
                          const cExact_Error& error_x, const cExact_Error& error_y, Real x, Real y,
                          uint64_t point, uint32_t line2_index);
    void Merge_Lines(long double deviation, const cLine_Point& line);
    void Merge_Intersections();
    // Raises the heat map's cell of first point (x1, y1) to `worst` (-1: nothing measured).
    void Raise_Cell(long double x1, long double y1, long double worst);
    void Check_Fpu();
    void Report_Unexpected_Error(const char* what);
    template <class Real>
    void Record_Pair(const cLine_Of<Real>& line1, const cLine_Of<Real>& line2, Real deviation,
                     Real x12, Real y12, uint8_t formula);

    // Sweep order of the calls to Sweep_Intersections and of the lines 1 within one.
    uint64_t Top_Call = 0;
    uint64_t Top_Point = 0;
    cAnalysis_Target Analysis_Tables;
    std::unique_ptr<cFast_Intersections> Fast;
    std::unique_ptr<cFast_Errors> Fast_Errors;
    // Whether the fast engine takes the pairs (each measure has its own), else the reference pair
    // step.
    bool Fast_Engine_Applies() const;
    std::vector<cLine_Point> Pass_Points;
};

} // namespace search
