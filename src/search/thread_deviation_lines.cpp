#include "search/thread_deviation_lines.h"

#include "core/precision.h"
#include "platform/clock.h"
#include "platform/fpu.h"
#include "platform/message_box.h"
#include "search/call_board.h"
#include "search/fast_errors.h"
#include "search/fast_intersections.h"
#include "search/intersection.h"
#include "search/pass_lines.h"
#include "search/search_texts.h"
#include "search/shared_state.h"

#include <cstdio>
#include <exception>
#include <vector>

namespace search {
using namespace core;

namespace {

// Truncates toward zero and stores as unsigned 32 bits; a progress value a rounding below 0
// is 0, not a wrapped number.
template <class Real> uint32_t Truncate_To_Unsigned(Real value)
{
    // The signed step keeps the conversion defined for values of -1 and below, which a direct cast
    // to an unsigned type would leave undefined; -0.3 becomes 0 either way.
    return static_cast<uint32_t>(static_cast<int64_t>(value));
}

} // namespace

// Measures what is left and subtracts it from 100: with begin 0, end 1000 and x1 250, 750 * 100 /
// 1000 is 75, so the result is 25. The range must not be empty; the sweep calls this only while X1
// is below End, which ensures it.
template <class Real> uint32_t Outer_Percent(Real x1, uint32_t begin, uint32_t end)
{
    const Real range = static_cast<Real>(static_cast<uint32_t>(end - begin));
    Real progress = static_cast<Real>(end) - x1;
    progress = progress * static_cast<Real>(100);
    progress = progress / range;
    progress = static_cast<Real>(100) - progress;
    return Truncate_To_Unsigned(progress);
}

// Same scheme as Outer_Percent, but multiplies by the prepared reciprocal instead of dividing,
// since it runs inside the pair loops. With a bound of 8 and y1 2, 6 * 100 * 0.125 is 75, so the
// result is 25. Where the reciprocal is rounded, truncation can show one percent less.
template <class Real> uint32_t Inner_Percent(Real y1, const cSweep_Grid<Real>& grid)
{
    Real progress = grid.Bound - y1;
    progress = progress * static_cast<Real>(100);
    progress = progress * grid.Inner_R;
    progress = static_cast<Real>(100) - progress;
    return Truncate_To_Unsigned(progress);
}

// The template bodies live here, so a precision that is to be used from elsewhere needs its
// instantiation in this list.
template uint32_t Outer_Percent<long double>(long double, uint32_t, uint32_t);
template uint32_t Outer_Percent<double>(double, uint32_t, uint32_t);
template uint32_t Inner_Percent<long double>(long double, const cSweep_Grid<long double>&);
template uint32_t Inner_Percent<double>(double, const cSweep_Grid<double>&);

cThread_Deviation_Lines::cThread_Deviation_Lines(bool create_suspended, cRun_State& run)
    : platform::cThread(create_suspended), Run(run)
{
}

// Defined here, where both engine types are complete, because destroying the owning pointers needs
// their destructors.
cThread_Deviation_Lines::~cThread_Deviation_Lines() = default;

void cThread_Deviation_Lines::Execute()
{
    // The gate comes first, so that neither the mode check nor the sweep's clock starts while the
    // run is still creating workers.
    Run.Wait_For_Start();
    Check_Fpu();
    // The lambda's argument carries only a type: it turns the precision chosen at run time into
    // the template parameter of the whole sweep.
    With_Precision(Settings.Question.Precision, [this]<class Real>(Real) { Execute_In<Real>(); });
    if (Settings.Share_Calls) {
        Run.Call_Board.Finish();
    }
    // The release order publishes everything written to Results before it: an owner that reads 0
    // here with an acquire load also sees the finished results.
    Progress.Busy.store(0, std::memory_order_release);
    // From here on the worker writes nothing of its own: it may help the run's other workers
    // (into their calls' states), then waits for its owner to destroy it.
    if (Settings.Share_Calls) {
        Run.Call_Board.Help_Until_Done();
    }
    Suspend();
}

template <class Real> void cThread_Deviation_Lines::Execute_In()
{
    cSweep_Results& r = Results;
    r.Time_Begin = platform::Query_Performance_Counter();
    std::unique_ptr<cLine_Of<Real>> line1;
    std::unique_ptr<cLine_Of<Real>> line2;
    // An unexpected error (a failed allocation, say) must still end in a publication and a
    // cleared Busy: the owner waits for it.
    try {
        line1 = std::make_unique<cLine_Of<Real>>(0, 0, 0, 0);
        line2 = std::make_unique<cLine_Of<Real>>(0, 0, 0, 0);
        line1->Report = Settings.Question.Is_Default();
        Reset_Top();
        if (Settings.Analysis) {
            Start_Analysis();
            if (Settings.Mode == cMode::Lines) {
                line1->Tally = r.Tally.get();
            }
        }
        // Sweep returns false when it was cancelled, so the tables then cover only part of the
        // share; the handlers below set the same mark after an error.
        r.Analysis_Partial = !Sweep(*line1, *line2);
    } catch (const std::exception& error) {
        r.Failed = true;
        r.Failure_Why = error.what();
        r.Analysis_Partial = true;
        Report_Unexpected_Error(error.what());
    } catch (...) {
        r.Failed = true;
        r.Failure_Why = "an unknown error";
        r.Analysis_Partial = true;
        Report_Unexpected_Error("");
    }
    if (Settings.Mode == cMode::Lines && line1) {
        Publish_Lines(*line1);
    } else if (Settings.Mode == cMode::Intersections) {
        Merge_Intersections();
    }
    // Must follow the publication above: with T = 1 it builds the single list entry from
    // Deviation_Max and Worst_Line, which in the lines mode Publish_Lines has only just filled.
    Finish_Top();
    // The lines mode evaluates every line, and on the default question every deviation over the
    // tolerance shows its box: there the count is exact. Elsewhere the worst case tells.
    r.Over_Tolerance_Count_Known = Settings.Mode == cMode::Lines || Settings.Question.Is_Default();
    if (Settings.Mode == cMode::Intersections && r.Tally) {
        // Every evaluated pair was measured: the count is exact for any question.
        r.Over_Tolerance_Count = r.Tally->Over_Tolerance;
        r.Over_Tolerance_Count_Known = true;
    }
    // For an error measure of the intersections the exact error decides, not its rounded copy in
    // Deviation_Max; in the other cases the worst deviation is compared with the tolerance.
    r.Over_Tolerance =
        Settings.Question.Measure == cMeasure::Deviation || Settings.Mode != cMode::Intersections
            ? r.Deviation_Max > Tolerance
            : Exceeds_Half(r.Measure_Max);
    line1.reset();
    line2.reset();
    // The statistics live inside the engine and have to be copied out before it is destroyed.
    if (Fast) {
        Results.Fast_Stats = Fast->Stats();
    }
    // The worker frees its own buffers as soon as its sweep is done, on its own thread and while
    // the others still sweep, so that neither the owner's join nor another worker's free waits
    // on them.
    Fast.reset();
    Fast_Errors.reset();
    // Swapping with an empty temporary releases the memory; clear() would keep the capacity.
    std::vector<cLine_Point>().swap(Pass_Points);
    r.Time_End = platform::Query_Performance_Counter();
}

template <class Real> void cThread_Deviation_Lines::Publish_Lines(const cLine_Of<Real>& line1)
{
    // With T above 1 the worker kept its worst case beside the line record (see Line_Step_Top),
    // also up to an error; with T = 1 the line record holds it.
    if (Settings.Top_Count == 1) {
        Results.Deviation_Max = line1.Deviation_Max;
        Results.Worst_Line = line1.Worst_Points();
    }
    // Needs the worst case settled by the lines above, since the run compares and copies exactly
    // these values.
    Merge_Lines(Results.Deviation_Max, Results.Worst_Line);
    Results.Over_Tolerance_Count = line1.Over_Tolerance_Count;
}

template <class Real>
bool cThread_Deviation_Lines::Sweep(cLine_Of<Real>& line1, cLine_Of<Real>& line2)
{
    if (Settings.Mode == cMode::Lines && Settings.Top_Count > 1) {
        // The list needs each line's own worst deviation: the line record's worst case is
        // measured per line and the worker's kept beside it (see Line_Step_Top).
        // Execute_In takes the worker's worst case back into the line record, also after an
        // error.
        Results.Deviation_Max = 0;
        return Sweep_As<Real, true>(line1, line2);
    }
    return Sweep_As<Real, false>(line1, line2);
}

template <class Real, bool top_lines>
bool cThread_Deviation_Lines::Sweep_As(cLine_Of<Real>& line1, cLine_Of<Real>& line2)
{
    const cSweep_Grid<Real> grid(Settings.Question.Grid);
    const Real end = static_cast<Real>(Settings.End);
    const bool fast_pairs = Settings.Mode == cMode::Intersections && Fast_Engine_Applies();
    const bool lines_heat_map = Settings.Mode == cMode::Lines && Results.Tally;

    line1.X1 = static_cast<Real>(Settings.Begin);
    while (line1.X1 < end) {
        if (Run.Cancelled()) {
            return false;
        }
        Progress.Percent.store(Outer_Percent<Real>(line1.X1, Settings.Begin, Settings.End),
                               std::memory_order_relaxed);

        if (fast_pairs) {
            if (!Sweep_Fast_Pass(line1)) {
                return false;
            }
        } else {
            for (line1.Y1 = 0; line1.Y1 < grid.Bound; line1.Y1 = line1.Y1 + grid.Step) {
                if (lines_heat_map) {
                    // A heat map cell belongs to one (X1, Y1), so the running worst restarts for
                    // each Y1 and is stored after its X2 and Y2 loops. The start value of -1 lies
                    // below any absolute deviation, so even a 0 registers.
                    Results.Tally->Cell_Worst = -1.0L;
                }
                for (line1.X2 = 0; line1.X2 < grid.Bound; line1.X2 = line1.X2 + grid.Step) {
                    for (line1.Y2 = 0; line1.Y2 < grid.Bound; line1.Y2 = line1.Y2 + grid.Step) {
                        // A negative result means the two count as equal, which would make the
                        // line vertical and its slope a division by zero. The shift stays for the
                        // rest of the X2 loop: with D = 10 and X1 = 20, X2 runs 0, 10, 21, 31 and
                        // so on, and starts again from 0 at the next Y1.
                        if (Compare_Real<Real>(line1.X1, line1.X2, false) < 0) {
                            line1.X2 = line1.X2 + static_cast<Real>(1);
                        }
                        if (Settings.Mode == cMode::Lines) {
                            if constexpr (top_lines) {
                                Line_Step_Top(line1);
                            } else {
                                Line_Step(line1);
                            }
                        } else if (Settings.Mode == cMode::Intersections) {
                            if (!Pair_Step(line1, line2)) {
                                return false;
                            }
                        }
                    }
                }
                if (lines_heat_map) {
                    Raise_Cell(line1.X1, line1.Y1, Results.Tally->Cell_Worst);
                }
            }
        }
        line1.X1 = line1.X1 + grid.Step;
    }
    return true;
}

// Creates the tally and one heat map cell for each pair of grid values X1 and Y1. A cell still at
// -1 has had nothing measured in it, which differs from a measured worst of 0.
void cThread_Deviation_Lines::Start_Analysis()
{
    Results.Tally = std::make_unique<cDeviation_Tally>();
    Results.Heat_Worst.assign(size_t{Settings.Question.Grid.Values} * Settings.Question.Grid.Values,
                              -1.0L);
}

void cThread_Deviation_Lines::Raise_Cell(long double x1, long double y1, long double worst)
{
    const uint64_t step = Settings.Question.Grid.Step;
    // Rows are Y1 and columns are X1: with 4 grid values, D = 10, x1 = 20 and y1 = 30 the index is
    // 3 * 4 + 2 = 14. The division is done in whole numbers, so no rounding can move a case into a
    // neighbouring cell.
    const size_t index =
        static_cast<size_t>(static_cast<uint64_t>(y1) / step * Settings.Question.Grid.Values +
                            static_cast<uint64_t>(x1) / step);
    if (worst > Results.Heat_Worst[index]) {
        Results.Heat_Worst[index] = worst;
    }
}

template <class Real>
[[gnu::always_inline]] inline void cThread_Deviation_Lines::Line_Step(cLine_Of<Real>& line1)
{
    if (Compare_Real<Real>(line1.Y1, line1.Y2, false) < 0) {
        line1.Y2 = line1.Y2 + static_cast<Real>(1);
    }
    if (!line1.Calc_K_B(true)) {
        [[unlikely]] Line_Failed(line1.Error_Text, line1.Error_Text_Shown, line1.Report);
    }
}

template <class Real> void cThread_Deviation_Lines::Line_Step_Top(cLine_Of<Real>& line1)
{
    // The line record raises its worst case on a strictly greater deviation, so from 0 it ends
    // with this line's largest of four (or 0); the worker's worst case is the first line in
    // sweep order with the largest, as the record over the whole sweep would keep it.
    line1.Deviation_Max = 0;
    Line_Step(line1);
    const long double deviation = line1.Deviation_Max;
    if (deviation > Results.Deviation_Max) {
        Results.Deviation_Max = deviation;
        Results.Worst_Line = line1.Points();
    }
    // A deviation equal to the floor is still offered, which leaves ties to the list. The test
    // against 0 keeps lines without a deviation out even when the floor is 0.
    if (deviation > 0.0L && deviation >= Results.Top.Floor()) [[unlikely]] {
        cTop_Entry entry;
        entry.Deviation = deviation;
        entry.Place_Line(0, line1.Points());
        entry.Point = Top_Point;
        Results.Top.Offer(entry);
    }
    // Counted for every line, offered or not, so that an entry's Point is the line's position in
    // the sweep.
    ++Top_Point;
}

void cThread_Deviation_Lines::Line_Failed(const std::string& error_text,
                                          const std::string& shown_text, bool report)
{
    // Only the first failure's text is kept, while a box is shown for each failing line when
    // reporting is on.
    if (Results.First_Error_Text.empty()) {
        Results.First_Error_Text = error_text;
    }
    if (report) {
        platform::Message_Box(shown_text, Caption_Calc_K_B_Error);
    }
}

template <class Real>
bool cThread_Deviation_Lines::Pair_Step(cLine_Of<Real>& line1, cLine_Of<Real>& line2)
{
    const bool top = Settings.Top_Count > 1;
    const bool error = Settings.Question.Measure != cMeasure::Deviation;
    if (Results.Tally) [[unlikely]] {
        Results.Tally->Cell_Worst = -1.0L;
        bool done;
        if (error) {
            done = top ? Pair_Step_Error<Real, true, true>(line1, line2)
                       : Pair_Step_Error<Real, false, true>(line1, line2);
        } else if (Settings.Question.Is_Default()) {
            done = top ? Pair_Step_As<Real, true, true, true>(line1, line2)
                       : Pair_Step_As<Real, true, false, true>(line1, line2);
        } else {
            done = top ? Pair_Step_As<Real, false, true, true>(line1, line2)
                       : Pair_Step_As<Real, false, false, true>(line1, line2);
        }
        // Runs after a cancel too, so the pairs measured before it still reach the heat map.
        Raise_Cell(line1.X1, line1.Y1, Results.Tally->Cell_Worst);
        return done;
    }
    if (error) {
        return top ? Pair_Step_Error<Real, true, false>(line1, line2)
                   : Pair_Step_Error<Real, false, false>(line1, line2);
    }
    if (Settings.Question.Is_Default()) {
        return top ? Pair_Step_As<Real, true, true, false>(line1, line2)
                   : Pair_Step_As<Real, true, false, false>(line1, line2);
    }
    return top ? Pair_Step_As<Real, false, true, false>(line1, line2)
               : Pair_Step_As<Real, false, false, false>(line1, line2);
}

template <class Real, bool boxes, bool top, bool analysed>
inline bool cThread_Deviation_Lines::Pair_Step_As(cLine_Of<Real>& line1, cLine_Of<Real>& line2)
{
    const cSweep_Grid<Real> grid(Settings.Question.Grid);
    const Real begin = static_cast<Real>(Settings.Begin);
    const Real end = static_cast<Real>(Settings.End);
    const Real zero = 0;

    line1.Calc_K_B(false);
    [[maybe_unused]] const uint64_t point = Top_Point++;
    [[maybe_unused]] uint32_t line2_index = 0;
    for (line2.X1 = begin; line2.X1 < end; line2.X1 = line2.X1 + grid.Step) {
        for (line2.Y1 = 0; line2.Y1 < grid.Bound; line2.Y1 = line2.Y1 + grid.Step) {
            if (Run.Cancelled()) {
                return false;
            }
            Progress.Percent_Inner.store(Inner_Percent<Real>(line2.Y1, grid),
                                         std::memory_order_relaxed);

            for (line2.X2 = 0; line2.X2 < grid.Bound; line2.X2 = line2.X2 + grid.Step) {
                for (line2.Y2 = 0; line2.Y2 < grid.Bound; line2.Y2 = line2.Y2 + grid.Step) {
                    if (Compare_Real<Real>(line2.X1, line2.X2, false) < 0) {
                        line2.X2 = line2.X2 + static_cast<Real>(1);
                    }
                    [[maybe_unused]] const uint32_t index = line2_index++;
                    line2.Calc_K_B(false);
                    if (Compare_Real<Real>(line1.K, line2.K, false) < 0) {
                        continue;
                    }
                    if (Compare_Real<Real>(line2.K, zero, false) < 0) {
                        continue;
                    }

                    Pair_At<Real, boxes, top, analysed>(line1, line2, point, index);
                }
            }
        }
    }
    return true;
}

// Computes the intersection by two formulas and takes the differences Xa - Xb and Ya - Yb as the
// deviations. The flags choose how they are measured and whether the analysis and the list are
// fed; the worst case is kept in every variant. The pair must already have passed the slope tests.
template <class Real, bool boxes, bool top, bool analysed>
inline void cThread_Deviation_Lines::Pair_At(const cLine_Of<Real>& line1,
                                             const cLine_Of<Real>& line2, uint64_t point,
                                             uint32_t index)
{
    const Real zero = 0;
    const Real tolerance = static_cast<Real>(Tolerance);
    const cIntersection_Of<Real> at = Intersect(line1.K, line1.B, line2.K, line2.B);
    Real deviation_x;
    Real deviation_y;
    if constexpr (boxes) {
        deviation_x = Compare_Real<Real>(at.Xa, at.Xb, true);
        deviation_y = Compare_Real<Real>(at.Ya, at.Yb, true);
        // Each axis counts by itself, so one pair can add 2.
        if (deviation_x > tolerance || deviation_y > tolerance) {
            [[unlikely]] Results.Over_Tolerance_Count +=
                uint64_t{deviation_x > tolerance} + uint64_t{deviation_y > tolerance};
        }
    } else {
        // Measured as itself: no box, no marker.
        deviation_x = Abs_Of(static_cast<Real>(at.Xa - at.Xb));
        deviation_y = Abs_Of(static_cast<Real>(at.Ya - at.Yb));
    }
    if constexpr (analysed) {
        // Measured values, never the marker.
        Real measured_x = deviation_x;
        Real measured_y = deviation_y;
        if (measured_x > tolerance || measured_y > tolerance) [[unlikely]] {
            measured_x = Abs_Of(static_cast<Real>(at.Xa - at.Xb));
            measured_y = Abs_Of(static_cast<Real>(at.Ya - at.Yb));
            Results.Tally->Over_Tolerance +=
                uint64_t{measured_x > tolerance} + uint64_t{measured_y > tolerance};
        }
        Results.Tally->Add(measured_x > measured_y ? measured_x : measured_y);
    }
    // X is tested first and both tests are strict: Y takes the record only when it is larger than
    // X's deviation, and among equal pairs the first one met stays. With X = 3, Y = 5 and a record
    // of 2, both calls run and Y's remains. The X record keeps the first formula's point and the Y
    // record the second's.
    if (deviation_x > Results.Deviation_Max) {
        Record_Pair(line1, line2, deviation_x, at.Xa, at.Ya, 1);
    }
    if (deviation_y > Results.Deviation_Max) {
        Record_Pair(line1, line2, deviation_y, at.Xb, at.Yb, 2);
    }
    if constexpr (top) {
        const long double floor = Results.Top.Floor();
        // The second condition matters when the floor is 0, where the first alone would let a pair
        // without any deviation through.
        if ((deviation_x >= floor || deviation_y >= floor) &&
            (deviation_x > zero || deviation_y > zero)) {
            [[unlikely]] Offer_Pair({line1.Points(),
                                     line2.Points(),
                                     {line1.K, line1.B, line2.K, line2.B},
                                     {at.Xa, at.Ya, at.Xb, at.Yb},
                                     deviation_x,
                                     deviation_y,
                                     point,
                                     index});
        }
    }
}

namespace {

// A coordinate of the sweep (a grid value or one past it) as the whole number it is.
template <class Real> int64_t Whole(Real value)
{
    return static_cast<int64_t>(value);
}

template <class Real> cLine_Integers Integers_Of(const cLine_Of<Real>& line)
{
    // The coordinates are whole numbers, so the casts lose nothing, and the exact intersection is
    // derived from these integers and not from the rounded K and B.
    return Line_Integers(Whole(line.X1), Whole(line.Y1), Whole(line.X2), Whole(line.Y2));
}

} // namespace

template <class Real, bool top, bool analysed>
bool cThread_Deviation_Lines::Pair_Step_Error(cLine_Of<Real>& line1, cLine_Of<Real>& line2)
{
    const cSweep_Grid<Real> grid(Settings.Question.Grid);
    const Real begin = static_cast<Real>(Settings.Begin);
    const Real end = static_cast<Real>(Settings.End);
    const Real zero = 0;
    const bool second = Settings.Question.Measure == cMeasure::Error_2;
    const uint8_t formula = second ? 2 : 1;
    cSweep_Results& r = Results;

    line1.Calc_K_B(false);
    const cLine_Integers integers1 = Integers_Of(line1);
    [[maybe_unused]] const uint64_t point = Top_Point++;
    [[maybe_unused]] uint32_t line2_index = 0;
    for (line2.X1 = begin; line2.X1 < end; line2.X1 = line2.X1 + grid.Step) {
        for (line2.Y1 = 0; line2.Y1 < grid.Bound; line2.Y1 = line2.Y1 + grid.Step) {
            if (Run.Cancelled()) {
                return false;
            }
            Progress.Percent_Inner.store(Inner_Percent<Real>(line2.Y1, grid),
                                         std::memory_order_relaxed);

            for (line2.X2 = 0; line2.X2 < grid.Bound; line2.X2 = line2.X2 + grid.Step) {
                for (line2.Y2 = 0; line2.Y2 < grid.Bound; line2.Y2 = line2.Y2 + grid.Step) {
                    if (Compare_Real<Real>(line2.X1, line2.X2, false) < 0) {
                        line2.X2 = line2.X2 + static_cast<Real>(1);
                    }
                    [[maybe_unused]] const uint32_t index = line2_index++;
                    line2.Calc_K_B(false);
                    if (Compare_Real<Real>(line1.K, line2.K, false) < 0) {
                        continue;
                    }
                    if (Compare_Real<Real>(line2.K, zero, false) < 0) {
                        continue;
                    }

                    const cIntersection_Of<Real> at = Intersect(line1.K, line1.B, line2.K, line2.B);
                    cExact_Point_Integers exact;
                    // Exactly parallel lines have computed slopes equal: the slope test has
                    // skipped them.
                    if (!Intersection_Integers(integers1, Integers_Of(line2), exact)) {
                        [[unlikely]] continue;
                    }
                    const Real x = second ? at.Xb : at.Xa;
                    const Real y = second ? at.Yb : at.Ya;
                    const cExact_Error error_x = Error_Of(x, exact.P_X, exact.Q);
                    const cExact_Error error_y = Error_Of(y, exact.P_Y, exact.Q);
                    if constexpr (analysed) {
                        // On a tie the X error is taken, as the record and the list do.
                        const cExact_Error& larger =
                            Compare(error_y, error_x) > 0 ? error_y : error_x;
                        r.Tally->Over_Tolerance +=
                            uint64_t{Exceeds_Half(error_x)} + uint64_t{Exceeds_Half(error_y)};
                        // Binned by the exact value's binade (its truncation keeps it); the cell
                        // keeps the nearest value.
                        r.Tally->Bin(Truncated_Of<Real>(larger));
                        r.Tally->Raise_Cell(Nearest_Of<Real>(larger));
                    }
                    // The record is decided on the exact errors, since two different ones may
                    // round to the same Real. Measure_Max is raised before Y is tested, so Y
                    // replaces X only when strictly larger.
                    if (Compare(error_x, r.Measure_Max) > 0) {
                        r.Measure_Max = error_x;
                        Record_Pair(line1, line2, Nearest_Of<Real>(error_x), x, y, formula);
                        // Record_Pair does not set the axis, so it has to be set beside each call
                        // here.
                        r.Record_Axis = 1;
                    }
                    if (Compare(error_y, r.Measure_Max) > 0) {
                        r.Measure_Max = error_y;
                        Record_Pair(line1, line2, Nearest_Of<Real>(error_y), x, y, formula);
                        r.Record_Axis = 2;
                    }
                    if constexpr (top) {
                        const cExact_Error* floor = r.Top.Exact_Floor();
                        // Without a floor every pair with a nonzero error is offered; with one, an
                        // error equal to it still is.
                        if ((!error_x.Is_Zero() || !error_y.Is_Zero()) &&
                            (floor == nullptr || Compare(error_x, *floor) >= 0 ||
                             Compare(error_y, *floor) >= 0)) {
                            [[unlikely]] Offer_Error_Pair(line1, line2, error_x, error_y, x, y,
                                                          point, index);
                        }
                    }
                }
            }
        }
    }
    return true;
}

template <class Real>
void cThread_Deviation_Lines::Offer_Error_Pair(const cLine_Of<Real>& line1,
                                               const cLine_Of<Real>& line2,
                                               const cExact_Error& error_x,
                                               const cExact_Error& error_y, Real x, Real y,
                                               uint64_t point, uint32_t line2_index)
{
    Offer_Measured_Pair({line1.Points(),
                         line2.Points(),
                         {line1.K, line1.B, line2.K, line2.B},
                         x,
                         y,
                         error_x,
                         error_y,
                         point,
                         line2_index});
}

void cThread_Deviation_Lines::Offer_Measured_Pair(const cMeasured_Pair& pair)
{
    cTop_Entry entry;
    const bool y_larger = Compare(pair.Error_Y, pair.Error_X) > 0;
    entry.Exact = y_larger ? pair.Error_Y : pair.Error_X;
    entry.Deviation = With_Precision(Settings.Question.Precision, [&]<class Real>(Real) {
        return static_cast<long double>(Nearest_Of<Real>(entry.Exact));
    });
    entry.Formula = Measured_Formula(Settings.Question.Measure);
    entry.Axis = y_larger ? 2 : 1;
    entry.Place_Line(0, pair.Line1);
    entry.Place_Line(4, pair.Line2);
    entry.Coordinates[8] = pair.X;
    entry.Coordinates[9] = pair.Y;
    entry.Key = pair.Key;
    // Call, Point and Line2 together give the pair's place in this worker's sweep; Top_Call also
    // lets Entries_Of_Call find the entries of the current call.
    entry.Call = Top_Call;
    entry.Point = pair.Point;
    entry.Line2 = pair.Line2_Index;
    Results.Top.Offer(entry);
}

template bool cThread_Deviation_Lines::Pair_Step<long double>(cLine&, cLine&);
template bool cThread_Deviation_Lines::Pair_Step<double>(cLine_Double&, cLine_Double&);

// Overwrites the record without comparing, so callers test first. All fields are replaced
// together, which keeps the deviation, the lines and the point those of one pair.
template <class Real>
void cThread_Deviation_Lines::Record_Pair(const cLine_Of<Real>& line1, const cLine_Of<Real>& line2,
                                          Real deviation, Real x12, Real y12, uint8_t formula)
{
    Results.Deviation_Max = deviation;
    Results.Record_Formula = formula;
    Results.Line1 = line1.Points();
    Results.Line2 = line2.Points();
    Results.X12 = x12;
    Results.Y12 = y12;
}

void Line1_Points_Of_Pass(const cGrid& grid, long double x1, std::vector<cLine_Point>& points)
{
    points.clear();
    // A pass has N^3 lines: taken at once, not grown by doubling (each growth maps and unmaps a
    // large block, which many workers starting together wait on one another for).
    points.reserve(static_cast<size_t>(uint64_t{grid.Values} * grid.Values * grid.Values));
    uint64_t index = 0;
    Visit_Pass_Lines<long double>(grid, x1, index, [&](uint64_t, const cLine& line) {
        points.push_back(line.Points());
        return true;
    });
}

template <class Real> bool cThread_Deviation_Lines::Sweep_Fast_Pass(cLine_Of<Real>& line1)
{
    if (Settings.Question.Measure != cMeasure::Deviation) {
        // The error measure's engine takes the pass's points as a list.
        Line1_Points_Of_Pass(Settings.Question.Grid, static_cast<long double>(line1.X1),
                             Pass_Points);
        // Sweep_Intersections advances Top_Call itself, so this branch must not do it as well; the
        // other branch goes straight to the engine and has to.
        return Sweep_Intersections(Pass_Points);
    }
    // The fast engine takes the whole pass at once (its points follow from the grid; no list of
    // them is made) and orders the work as it likes.
    ++Top_Call;
    Top_Point = 0;
    return Fast_Engine().Sweep_Pass(*this, static_cast<long double>(line1.X1));
}

// Creates the engine on first use and keeps it for the later passes, so its construction is paid
// once per sweep, and not at all by a worker that never needs it.
cFast_Intersections& cThread_Deviation_Lines::Fast_Engine()
{
    if (!Fast) {
        Fast = std::make_unique<cFast_Intersections>(Settings.Question, Settings.Begin,
                                                     Settings.End, Run);
    }
    return *Fast;
}

bool cThread_Deviation_Lines::Sweep_Intersections(std::span<const cLine_Point> points)
{
    ++Top_Call;
    Top_Point = 0;
    if (!Fast_Engine_Applies()) {
        return Sweep_Intersections_Reference(points);
    }
    if (Settings.Question.Measure != cMeasure::Deviation) {
        if (!Fast_Errors) {
            Fast_Errors = std::make_unique<cFast_Errors>(Settings.Question, Settings.Begin,
                                                         Settings.End, Run);
        }
        return Fast_Errors->Sweep(*this, points);
    }
    return Fast_Engine().Sweep(*this, points);
}

bool cThread_Deviation_Lines::Fast_Engine_Applies() const
{
    return Settings.Engine == cIntersection_Engine::Fast;
}

bool cThread_Deviation_Lines::Sweep_Intersections_Reference(std::span<const cLine_Point> points)
{
    return With_Precision(Settings.Question.Precision,
                          [&]<class Real>(Real) { return Sweep_Reference_Of<Real>(points); });
}

// Uses line records of its own and takes the points in their given order. Pair_Step advances
// Top_Point once per point, which keeps it in step with the list.
template <class Real>
bool cThread_Deviation_Lines::Sweep_Reference_Of(std::span<const cLine_Point> points)
{
    cLine_Of<Real> line1(0, 0, 0, 0);
    cLine_Of<Real> line2(0, 0, 0, 0);
    for (const cLine_Point& point : points) {
        line1.Place(point);
        if (!Pair_Step(line1, line2)) {
            return false;
        }
    }
    return true;
}

void cThread_Deviation_Lines::Merge_Lines(long double deviation, const cLine_Point& line)
{
    // The worker's Number must not be 0, because the run's record uses 0 to say that nobody has
    // raised it.
    Run.Merge({deviation, line.X1, line.Y1, line.X2, line.Y2, Settings.Number});
}

void cThread_Deviation_Lines::Merge_Intersections()
{
    // The run's record of this mode keeps the deviation alone; its coordinates stay 0.
    Run.Merge({Results.Deviation_Max, 0.0L, 0.0L, 0.0L, 0.0L, Settings.Number});
}

bool cThread_Deviation_Lines::Unit_Is_Right() const
{
    return With_Precision(Settings.Question.Precision, []<class Real>(Real) {
        if constexpr (sizeof(Real) == sizeof(double)) {
            return platform::Sse_Is_Nearest_Without_Flush();
        } else {
            return platform::Fpu_Is_Extended_Nearest();
        }
    });
}

// Warns only: the sweep goes on afterwards with the mode as it is. It has to run on the worker's
// own thread, since both control registers belong to the thread that reads them.
void cThread_Deviation_Lines::Check_Fpu()
{
    if (Unit_Is_Right()) {
        return;
    }
    // The unit of the question's precision: SSE at 53 bits, the x87 unit at 64.
    const bool sse = Settings.Question.Precision == cPrecision::Double_53;
    // Sixteen characters are enough: 0x, at most eight hexadecimal digits of a 32-bit value and
    // the closing zero take eleven.
    char word[16];
    std::snprintf(word, sizeof word, "0x%04X",
                  sse ? platform::Sse_Control_Status() : unsigned{platform::Fpu_Control_Word()});
    platform::Message_Box(Text_Fpu_Mode_Heading + std::to_string(Settings.Number) +
                              (sse ? Text_Sse_Mode_Body : Text_Fpu_Mode_Body) + word + ".",
                          sse ? Caption_Sse_Mode : Caption_Fpu_Mode);
}

void cThread_Deviation_Lines::Report_Unexpected_Error(const char* what)
{
    // This runs inside the handlers of Execute_In, so an exception escaping from here, such as a
    // failed allocation while the text is joined, would skip the publication and leave Busy set.
    try {
        platform::Message_Box(Text_Unexpected_Heading + std::to_string(Settings.Number) +
                                  Text_Unexpected_Body + what,
                              Caption_Unexpected);
    } catch (...) {
        // Nothing left to tell it with; the publication still follows.
    }
}

void cThread_Deviation_Lines::Reset_Top()
{
    Results.Top.Reset(Settings.Top_Count, Settings.Mode == cMode::Intersections);
    Top_Call = 0;
    Top_Point = 0;
}

void cThread_Deviation_Lines::Offer_Pair(const cEvaluated_Pair& pair)
{
    cTop_Entry entry;
    // Equal deviations go to X. The axis also names the formula: an X entry carries the point (Xa,
    // Ya) and a Y entry (Xb, Yb), matching what Pair_At records.
    const bool second = pair.Deviation_Y > pair.Deviation_X;
    entry.Deviation = second ? pair.Deviation_Y : pair.Deviation_X;
    entry.Formula = second ? 2 : 1;
    entry.Axis = entry.Formula;
    const cLine_Point& line1 = pair.Line1;
    const cLine_Point& line2 = pair.Line2;
    entry.Coordinates = {line1.X1,
                         line1.Y1,
                         line1.X2,
                         line1.Y2,
                         line2.X1,
                         line2.Y1,
                         line2.X2,
                         line2.Y2,
                         second ? pair.At.Xb : pair.At.Xa,
                         second ? pair.At.Yb : pair.At.Ya};
    entry.Key = pair.Key;
    entry.Call = Top_Call;
    entry.Point = pair.Point;
    entry.Line2 = pair.Line2_Index;
    Results.Top.Offer(entry);
}

// With T above 1 the list was filled during the sweep and is left alone. With T = 1 nothing was
// offered on the way, so its single entry is made here from the worker's record, and both cases
// hand over a list.
void cThread_Deviation_Lines::Finish_Top()
{
    if (Settings.Top_Count > 1) {
        return;
    }
    Results.Top.Reset(1, Settings.Mode == cMode::Intersections);
    // Written as a negated comparison so that a NaN also leaves the list empty.
    if (!(Results.Deviation_Max > 0.0L)) {
        return;
    }
    cTop_Entry entry;
    entry.Deviation = Results.Deviation_Max;
    if (Settings.Mode == cMode::Lines) {
        entry.Place_Line(0, Results.Worst_Line);
    } else {
        entry.Formula = Results.Record_Formula;
        const bool error = Settings.Question.Measure != cMeasure::Deviation;
        entry.Axis = error ? Results.Record_Axis : Results.Record_Formula;
        if (error) {
            entry.Exact = Results.Measure_Max;
        }
        entry.Coordinates = Results.Coordinates();
        // K and B of both lines as the sweep computed them, for the run's merge.
        entry.Key = With_Precision(Settings.Question.Precision, [&]<class Real>(Real) {
            // The record holds only the points, so K and B are computed again in the question's
            // precision; the same inputs through the same Calc_K_B give the sweep's values.
            cLine_Of<Real> line1(Results.Line1);
            cLine_Of<Real> line2(Results.Line2);
            line1.Calc_K_B(false);
            line2.Calc_K_B(false);
            return std::array<long double, 4>{line1.K, line1.B, line2.K, line2.B};
        });
    }
    Results.Top.Offer(entry);
}

void cThread_Deviation_Lines::Set_Measure_Record(const cPair_Record& record,
                                                 const cExact_Error& error, uint8_t axis)
{
    // The cast limits the assignment to the cPair_Record part of Results, leaving the tally, the
    // list and the counts untouched. Nothing is compared here: the caller must already know that
    // the record is to be replaced.
    static_cast<cPair_Record&>(Results) = record;
    Results.Measure_Max = error;
    Results.Record_Formula = Measured_Formula(Settings.Question.Measure);
    Results.Record_Axis = axis;
}

// Like Set_Measure_Record but for the deviation measure; Measure_Max and Record_Axis stay as they
// were, and Finish_Top does not read them for this measure.
void cThread_Deviation_Lines::Set_Record(const cPair_Record& record, uint8_t formula)
{
    static_cast<cPair_Record&>(Results) = record;
    Results.Record_Formula = formula;
}

// Returns pointers to the list's entries so that the caller can change them in place. They should
// be used before the list is next changed, and the result is empty when no entry of the current
// call is on the list.
std::vector<cTop_Entry*> cThread_Deviation_Lines::Entries_Of_Call()
{
    std::vector<cTop_Entry*> entries;
    for (cTop_Entry& entry : Results.Top.Edit()) {
        if (entry.Call == Top_Call) {
            entries.push_back(&entry);
        }
    }
    return entries;
}

// Adds one for each call, in line with Pair_At, which counts each axis by itself.
void cThread_Deviation_Lines::Report(long double diff)
{
    Report_Over_Tolerance(diff);
    ++Results.Over_Tolerance_Count;
}

void cThread_Deviation_Lines::Show_Progress(uint32_t percent)
{
    Progress.Percent_Inner.store(percent, std::memory_order_relaxed);
}

// Gives an engine direct access to the tally and the heat map, or null when no analysis is
// running. The tables point into Results and own nothing, so they hold only as long as the tally
// and the cells are neither replaced nor resized.
const cAnalysis_Target* cThread_Deviation_Lines::Analysis()
{
    if (!Results.Tally) {
        return nullptr;
    }
    Analysis_Tables.Counts = Results.Tally->Counts.data();
    Analysis_Tables.Slots = Results.Tally->Counts.size();
    Analysis_Tables.Over_Tolerance = &Results.Tally->Over_Tolerance;
    Analysis_Tables.Cells = Results.Heat_Worst;
    Analysis_Tables.Tail = Settings.Analysis_Tail;
    return &Analysis_Tables;
}

bool cThread_Deviation_Lines::Shares_Calls() const
{
    return Settings.Share_Calls;
}

// Unlike Sweep_Intersections it leaves Top_Call and Top_Point as they are, so what it finds stays
// part of the call in progress.
bool cThread_Deviation_Lines::Sweep_Every_Pair(std::span<const cLine_Point> points)
{
    return Sweep_Intersections_Reference(points);
}

} // namespace search
