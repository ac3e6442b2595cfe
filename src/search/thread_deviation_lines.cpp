#include "search/thread_deviation_lines.h"

#include "platform/clock.h"
#include "platform/fpu.h"
#include "platform/message_box.h"
#include "search/call_board.h"
#include "search/fast_intersections.h"
#include "search/intersection.h"
#include "search/search_texts.h"
#include "search/shared_state.h"

#include <cstdio>
#include <exception>
#include <vector>

namespace {

// Truncates toward zero and stores as unsigned 32 bits; a progress value a rounding below 0
// is 0, not a wrapped number.
template <class Real> uint32_t Truncate_To_Unsigned(Real value)
{
    return static_cast<uint32_t>(static_cast<int64_t>(value));
}

} // namespace

template <class Real> uint32_t Outer_Percent(Real x1, uint32_t begin, uint32_t end)
{
    const Real range = static_cast<Real>(static_cast<uint32_t>(end - begin));
    Real progress = static_cast<Real>(end) - x1;
    progress = progress * static_cast<Real>(100);
    progress = progress / range;
    progress = static_cast<Real>(100) - progress;
    return Truncate_To_Unsigned(progress);
}

template <class Real> uint32_t Inner_Percent(Real y1, const cSweep_Grid<Real>& grid)
{
    Real progress = grid.Bound - y1;
    progress = progress * static_cast<Real>(100);
    progress = progress * grid.Inner_R;
    progress = static_cast<Real>(100) - progress;
    return Truncate_To_Unsigned(progress);
}

template uint32_t Outer_Percent<long double>(long double, uint32_t, uint32_t);
template uint32_t Outer_Percent<double>(double, uint32_t, uint32_t);
template uint32_t Inner_Percent<long double>(long double, const cSweep_Grid<long double>&);
template uint32_t Inner_Percent<double>(double, const cSweep_Grid<double>&);

cThread_Deviation_Lines::cThread_Deviation_Lines(bool create_suspended, cRun_State& run)
    : platform::cThread(create_suspended), Run(run)
{
}

cThread_Deviation_Lines::~cThread_Deviation_Lines() = default;

void cThread_Deviation_Lines::Execute()
{
    Check_Fpu();
    if (Question.Precision == cPrecision::Double_53)
        Execute_In<double>();
    else
        Execute_In<long double>();
    if (Share_Calls)
        Run.Call_Board.Finish();
    Busy.store(0, std::memory_order_release);
    // From here on the worker writes nothing of its own: it may help the run's other workers
    // (into their calls' states), then waits for its owner to destroy it.
    if (Share_Calls)
        Run.Call_Board.Help_Until_Done();
    Suspend();
}

template <class Real> void cThread_Deviation_Lines::Execute_In()
{
    Time_Begin = platform::Query_Performance_Counter();
    std::unique_ptr<cLine_Of<Real>> line1;
    std::unique_ptr<cLine_Of<Real>> line2;
    // An unexpected error (a failed allocation, say) must still end in a publication and a
    // cleared Busy: the owner waits for it.
    try {
        line1 = std::make_unique<cLine_Of<Real>>(0, 0, 0, 0);
        line2 = std::make_unique<cLine_Of<Real>>(0, 0, 0, 0);
        line1->Report = Question.Is_Default();
        Reset_Top();
        if (Analysis) {
            Start_Analysis();
            if (Mode == cMode::Lines)
                line1->Tally = Tally.get();
        }
        Analysis_Partial = !Sweep(*line1, *line2);
    } catch (const std::exception& error) {
        Failed = true;
        Failure_Why = error.what();
        Analysis_Partial = true;
        Report_Unexpected_Error(error.what());
    } catch (...) {
        Failed = true;
        Failure_Why = "an unknown error";
        Analysis_Partial = true;
        Report_Unexpected_Error("");
    }
    if (Mode == cMode::Lines && line1 && Top_Count > 1) {
        line1->Deviation_Max = static_cast<Real>(Deviation_Max);
        line1->X1_Deviation_Max = static_cast<Real>(X1_Deviation_Max);
        line1->Y1_Deviation_Max = static_cast<Real>(Y1_Deviation_Max);
        line1->X2_Deviation_Max = static_cast<Real>(X2_Deviation_Max);
        line1->Y2_Deviation_Max = static_cast<Real>(Y2_Deviation_Max);
    }
    if (Mode == cMode::Lines && line1) {
        Merge_Lines(line1->Deviation_Max, line1->X1_Deviation_Max, line1->Y1_Deviation_Max,
                    line1->X2_Deviation_Max, line1->Y2_Deviation_Max);
        Deviation_Max = line1->Deviation_Max;
        X1_Deviation_Max = line1->X1_Deviation_Max;
        Y1_Deviation_Max = line1->Y1_Deviation_Max;
        X2_Deviation_Max = line1->X2_Deviation_Max;
        Y2_Deviation_Max = line1->Y2_Deviation_Max;
        Over_Tolerance_Count = line1->Over_Tolerance_Count;
    } else if (Mode == cMode::Intersections) {
        Merge_Intersections();
    }
    Finish_Top();
    // The lines mode evaluates every line, and on the default question every deviation over the
    // tolerance shows its box: there the count is exact. Elsewhere the worst case tells.
    Over_Tolerance_Count_Known = Mode == cMode::Lines || Question.Is_Default();
    if (Mode == cMode::Intersections && Tally) {
        // Every evaluated pair was measured: the count is exact for any question.
        Over_Tolerance_Count = Tally->Over_Tolerance;
        Over_Tolerance_Count_Known = true;
    }
    Over_Tolerance = Question.Measure == cMeasure::Deviation || Mode != cMode::Intersections
                         ? Deviation_Max > Tolerance
                         : Exceeds_Half(Measure_Max);
    line1.reset();
    line2.reset();
    Fast.reset();
    Time_End = platform::Query_Performance_Counter();
}

template <class Real>
bool cThread_Deviation_Lines::Sweep(cLine_Of<Real>& line1, cLine_Of<Real>& line2)
{
    if (Mode == cMode::Lines && Top_Count > 1) {
        // The list needs each line's own worst deviation: the line record's worst case is
        // measured per line and the worker's kept beside it (see Line_Step_Top).
        // Execute_In takes the worker's worst case back into the line record, also after an
        // error.
        Deviation_Max = 0;
        return Sweep_As<Real, true>(line1, line2);
    }
    return Sweep_As<Real, false>(line1, line2);
}

template <class Real, bool top_lines>
bool cThread_Deviation_Lines::Sweep_As(cLine_Of<Real>& line1, cLine_Of<Real>& line2)
{
    const cSweep_Grid<Real> grid(Question.Grid);
    const Real end = static_cast<Real>(End);
    const bool fast_pairs = Mode == cMode::Intersections && Engine == cIntersection_Engine::Fast &&
                            Question.Measure == cMeasure::Deviation;
    const bool lines_heat_map = Mode == cMode::Lines && Tally;

    line1.X1 = static_cast<Real>(Begin);
    while (line1.X1 < end) {
        if (Run.Cancelled())
            return false;
        Percent.store(Outer_Percent<Real>(line1.X1, Begin, End), std::memory_order_relaxed);

        if (fast_pairs) {
            if (!Sweep_Fast_Pass(line1))
                return false;
        } else {
            for (line1.Y1 = 0; line1.Y1 < grid.Bound; line1.Y1 = line1.Y1 + grid.Step) {
                if (lines_heat_map)
                    Tally->Cell_Worst = -1.0L;
                for (line1.X2 = 0; line1.X2 < grid.Bound; line1.X2 = line1.X2 + grid.Step) {
                    for (line1.Y2 = 0; line1.Y2 < grid.Bound; line1.Y2 = line1.Y2 + grid.Step) {
                        if (Compare_Real<Real>(line1.X1, line1.X2, false) < 0)
                            line1.X2 = line1.X2 + static_cast<Real>(1);
                        if (Mode == cMode::Lines) {
                            if constexpr (top_lines)
                                Line_Step_Top(line1);
                            else
                                Line_Step(line1);
                        } else if (Mode == cMode::Intersections) {
                            if (!Pair_Step(line1, line2))
                                return false;
                        }
                    }
                }
                if (lines_heat_map)
                    Raise_Cell(line1.X1, line1.Y1, Tally->Cell_Worst);
            }
        }
        line1.X1 = line1.X1 + grid.Step;
    }
    return true;
}

void cThread_Deviation_Lines::Start_Analysis()
{
    Tally = std::make_unique<cDeviation_Tally>();
    Heat_Worst.assign(size_t{Question.Grid.Values} * Question.Grid.Values, -1.0L);
}

void cThread_Deviation_Lines::Raise_Cell(long double x1, long double y1, long double worst)
{
    const uint64_t step = Question.Grid.Step;
    const size_t index = static_cast<size_t>(
        static_cast<uint64_t>(y1) / step * Question.Grid.Values + static_cast<uint64_t>(x1) / step);
    if (worst > Heat_Worst[index])
        Heat_Worst[index] = worst;
}

template <class Real>
[[gnu::always_inline]] inline void cThread_Deviation_Lines::Line_Step(cLine_Of<Real>& line1)
{
    if (Compare_Real<Real>(line1.Y1, line1.Y2, false) < 0)
        line1.Y2 = line1.Y2 + static_cast<Real>(1);
    if (!line1.Calc_K_B(true)) [[unlikely]]
        Line_Failed(line1.Error_Text, line1.Error_Text_Shown, line1.Report);
}

template <class Real> void cThread_Deviation_Lines::Line_Step_Top(cLine_Of<Real>& line1)
{
    // The line record raises its worst case on a strictly greater deviation, so from 0 it ends
    // with this line's largest of four (or 0); the worker's worst case is the first line in
    // sweep order with the largest, as the record over the whole sweep would keep it.
    line1.Deviation_Max = 0;
    Line_Step(line1);
    const long double deviation = line1.Deviation_Max;
    if (deviation > Deviation_Max) {
        Deviation_Max = deviation;
        X1_Deviation_Max = line1.X1;
        Y1_Deviation_Max = line1.Y1;
        X2_Deviation_Max = line1.X2;
        Y2_Deviation_Max = line1.Y2;
    }
    if (deviation > 0.0L && deviation >= Top.Floor()) [[unlikely]] {
        cTop_Entry entry;
        entry.Deviation = deviation;
        entry.Coordinates = {line1.X1, line1.Y1, line1.X2, line1.Y2};
        entry.Point = Top_Point;
        Top.Offer(entry);
    }
    ++Top_Point;
}

void cThread_Deviation_Lines::Line_Failed(const std::string& error_text,
                                          const std::string& shown_text, bool report)
{
    if (First_Error_Text.empty())
        First_Error_Text = error_text;
    if (report)
        platform::Message_Box(shown_text, Caption_Calc_K_B_Error);
}

template <class Real>
bool cThread_Deviation_Lines::Pair_Step(cLine_Of<Real>& line1, cLine_Of<Real>& line2)
{
    const bool top = Top_Count > 1;
    const bool error = Question.Measure != cMeasure::Deviation;
    if (Tally) [[unlikely]] {
        Tally->Cell_Worst = -1.0L;
        bool done;
        if (error)
            done = top ? Pair_Step_Error<Real, true, true>(line1, line2)
                       : Pair_Step_Error<Real, false, true>(line1, line2);
        else if (Question.Is_Default())
            done = top ? Pair_Step_As<Real, true, true, true>(line1, line2)
                       : Pair_Step_As<Real, true, false, true>(line1, line2);
        else
            done = top ? Pair_Step_As<Real, false, true, true>(line1, line2)
                       : Pair_Step_As<Real, false, false, true>(line1, line2);
        Raise_Cell(line1.X1, line1.Y1, Tally->Cell_Worst);
        return done;
    }
    if (error)
        return top ? Pair_Step_Error<Real, true, false>(line1, line2)
                   : Pair_Step_Error<Real, false, false>(line1, line2);
    if (Question.Is_Default())
        return top ? Pair_Step_As<Real, true, true, false>(line1, line2)
                   : Pair_Step_As<Real, true, false, false>(line1, line2);
    return top ? Pair_Step_As<Real, false, true, false>(line1, line2)
               : Pair_Step_As<Real, false, false, false>(line1, line2);
}

template <class Real, bool boxes, bool top, bool analysed>
bool cThread_Deviation_Lines::Pair_Step_As(cLine_Of<Real>& line1, cLine_Of<Real>& line2)
{
    const cSweep_Grid<Real> grid(Question.Grid);
    const Real begin = static_cast<Real>(Begin);
    const Real end = static_cast<Real>(End);
    const Real zero = 0;
    const Real tolerance = static_cast<Real>(Tolerance);

    line1.Calc_K_B(false);
    [[maybe_unused]] const uint64_t point = Top_Point++;
    [[maybe_unused]] uint32_t line2_index = 0;
    for (line2.X1 = begin; line2.X1 < end; line2.X1 = line2.X1 + grid.Step) {
        for (line2.Y1 = 0; line2.Y1 < grid.Bound; line2.Y1 = line2.Y1 + grid.Step) {
            if (Run.Cancelled())
                return false;
            Percent_Inner.store(Inner_Percent<Real>(line2.Y1, grid), std::memory_order_relaxed);

            for (line2.X2 = 0; line2.X2 < grid.Bound; line2.X2 = line2.X2 + grid.Step) {
                for (line2.Y2 = 0; line2.Y2 < grid.Bound; line2.Y2 = line2.Y2 + grid.Step) {
                    if (Compare_Real<Real>(line2.X1, line2.X2, false) < 0)
                        line2.X2 = line2.X2 + static_cast<Real>(1);
                    [[maybe_unused]] const uint32_t index = line2_index++;
                    line2.Calc_K_B(false);
                    if (Compare_Real<Real>(line1.K, line2.K, false) < 0)
                        continue;
                    if (Compare_Real<Real>(line2.K, zero, false) < 0)
                        continue;

                    const cIntersection_Of<Real> at = Intersect(line1.K, line1.B, line2.K, line2.B);
                    Real deviation_x;
                    Real deviation_y;
                    if constexpr (boxes) {
                        deviation_x = Compare_Real<Real>(at.Xa, at.Xb, true);
                        deviation_y = Compare_Real<Real>(at.Ya, at.Yb, true);
                        if (deviation_x > tolerance || deviation_y > tolerance) [[unlikely]]
                            Over_Tolerance_Count += uint64_t{deviation_x > tolerance} +
                                                    uint64_t{deviation_y > tolerance};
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
                            Tally->Over_Tolerance +=
                                uint64_t{measured_x > tolerance} + uint64_t{measured_y > tolerance};
                        }
                        Tally->Add(measured_x > measured_y ? measured_x : measured_y);
                    }
                    if (deviation_x > Deviation_Max)
                        Record(line1, line2, deviation_x, at.Xa, at.Ya, 1);
                    if (deviation_y > Deviation_Max)
                        Record(line1, line2, deviation_y, at.Xb, at.Yb, 2);
                    if constexpr (top) {
                        const long double floor = Top.Floor();
                        if ((deviation_x >= floor || deviation_y >= floor) &&
                            (deviation_x > zero || deviation_y > zero)) [[unlikely]]
                            Offer_Pair({line1.X1, line1.Y1, line1.X2, line1.Y2},
                                       {line2.X1, line2.Y1, line2.X2, line2.Y2}, line1.K, line1.B,
                                       line2.K, line2.B, deviation_x, deviation_y, at.Xa, at.Ya,
                                       at.Xb, at.Yb, point, index);
                    }
                }
            }
        }
    }
    return true;
}

namespace {

// A coordinate of the sweep (a grid value or one past it) as the whole number it is.
template <class Real> int64_t Whole(Real value)
{
    return static_cast<int64_t>(value);
}

template <class Real> cLine_Integers Integers_Of(const cLine_Of<Real>& line)
{
    return Line_Integers(Whole(line.X1), Whole(line.Y1), Whole(line.X2), Whole(line.Y2));
}

} // namespace

template <class Real, bool top, bool analysed>
bool cThread_Deviation_Lines::Pair_Step_Error(cLine_Of<Real>& line1, cLine_Of<Real>& line2)
{
    const cSweep_Grid<Real> grid(Question.Grid);
    const Real begin = static_cast<Real>(Begin);
    const Real end = static_cast<Real>(End);
    const Real zero = 0;
    const bool second = Question.Measure == cMeasure::Error_2;
    const uint8_t formula = second ? 2 : 1;

    line1.Calc_K_B(false);
    const cLine_Integers integers1 = Integers_Of(line1);
    [[maybe_unused]] const uint64_t point = Top_Point++;
    [[maybe_unused]] uint32_t line2_index = 0;
    for (line2.X1 = begin; line2.X1 < end; line2.X1 = line2.X1 + grid.Step) {
        for (line2.Y1 = 0; line2.Y1 < grid.Bound; line2.Y1 = line2.Y1 + grid.Step) {
            if (Run.Cancelled())
                return false;
            Percent_Inner.store(Inner_Percent<Real>(line2.Y1, grid), std::memory_order_relaxed);

            for (line2.X2 = 0; line2.X2 < grid.Bound; line2.X2 = line2.X2 + grid.Step) {
                for (line2.Y2 = 0; line2.Y2 < grid.Bound; line2.Y2 = line2.Y2 + grid.Step) {
                    if (Compare_Real<Real>(line2.X1, line2.X2, false) < 0)
                        line2.X2 = line2.X2 + static_cast<Real>(1);
                    [[maybe_unused]] const uint32_t index = line2_index++;
                    line2.Calc_K_B(false);
                    if (Compare_Real<Real>(line1.K, line2.K, false) < 0)
                        continue;
                    if (Compare_Real<Real>(line2.K, zero, false) < 0)
                        continue;

                    const cIntersection_Of<Real> at = Intersect(line1.K, line1.B, line2.K, line2.B);
                    cExact_Point_Integers exact;
                    // Exactly parallel lines have computed slopes equal: the slope test has
                    // skipped them.
                    if (!Intersection_Integers(integers1, Integers_Of(line2), exact)) [[unlikely]]
                        continue;
                    const Real x = second ? at.Xb : at.Xa;
                    const Real y = second ? at.Yb : at.Ya;
                    const cExact_Error error_x = Error_Of(x, exact.P_X, exact.Q);
                    const cExact_Error error_y = Error_Of(y, exact.P_Y, exact.Q);
                    if constexpr (analysed) {
                        const cExact_Error& larger =
                            Compare(error_y, error_x) > 0 ? error_y : error_x;
                        Tally->Over_Tolerance +=
                            uint64_t{Exceeds_Half(error_x)} + uint64_t{Exceeds_Half(error_y)};
                        // Binned by the exact value's binade (its truncation keeps it); the cell
                        // keeps the nearest value.
                        Tally->Bin(Truncated_Of<Real>(larger));
                        Tally->Raise_Cell(Nearest_Of<Real>(larger));
                    }
                    if (Compare(error_x, Measure_Max) > 0) {
                        Measure_Max = error_x;
                        Record(line1, line2, Nearest_Of<Real>(error_x), x, y, formula);
                        Record_Axis = 1;
                    }
                    if (Compare(error_y, Measure_Max) > 0) {
                        Measure_Max = error_y;
                        Record(line1, line2, Nearest_Of<Real>(error_y), x, y, formula);
                        Record_Axis = 2;
                    }
                    if constexpr (top) {
                        const cExact_Error* floor = Top.Exact_Floor();
                        if ((!error_x.Is_Zero() || !error_y.Is_Zero()) &&
                            (floor == nullptr || Compare(error_x, *floor) >= 0 ||
                             Compare(error_y, *floor) >= 0)) [[unlikely]]
                            Offer_Error_Pair(line1, line2, error_x, error_y, x, y, point, index);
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
    cTop_Entry entry;
    const bool y_larger = Compare(error_y, error_x) > 0;
    entry.Exact = y_larger ? error_y : error_x;
    entry.Deviation = Nearest_Of<Real>(entry.Exact);
    entry.Formula = Measured_Formula(Question.Measure);
    entry.Axis = y_larger ? 2 : 1;
    entry.Coordinates = {line1.X1, line1.Y1, line1.X2, line1.Y2, line2.X1,
                         line2.Y1, line2.X2, line2.Y2, x,        y};
    entry.Key = {line1.K, line1.B, line2.K, line2.B};
    entry.Call = Top_Call;
    entry.Point = point;
    entry.Line2 = line2_index;
    Top.Offer(entry);
}

template bool cThread_Deviation_Lines::Pair_Step<long double>(cLine&, cLine&);
template bool cThread_Deviation_Lines::Pair_Step<double>(cLine_Double&, cLine_Double&);

template <class Real>
void cThread_Deviation_Lines::Record(const cLine_Of<Real>& line1, const cLine_Of<Real>& line2,
                                     Real deviation, Real x12, Real y12, uint8_t formula)
{
    Deviation_Max = deviation;
    Record_Formula = formula;
    X1_Line1 = line1.X1;
    Y1_Line1 = line1.Y1;
    X2_Line1 = line1.X2;
    Y2_Line1 = line1.Y2;
    X1_Line2 = line2.X1;
    Y1_Line2 = line2.Y1;
    X2_Line2 = line2.X2;
    Y2_Line2 = line2.Y2;
    X12 = x12;
    Y12 = y12;
}

void Line1_Points_Of_Pass(const cGrid& grid, long double x1, std::vector<cLine_Point>& points)
{
    const cSweep_Grid<long double> sweep(grid);
    points.clear();
    for (long double y1 = 0.0L; y1 < sweep.Bound; y1 = y1 + sweep.Step) {
        for (long double x2 = 0.0L; x2 < sweep.Bound; x2 = x2 + sweep.Step) {
            for (long double y2 = 0.0L; y2 < sweep.Bound; y2 = y2 + sweep.Step) {
                if (Compare_Long_Double(x1, x2, false) < 0)
                    x2 = x2 + 1.0L;
                points.push_back({x1, y1, x2, y2});
            }
        }
    }
}

template <class Real> bool cThread_Deviation_Lines::Sweep_Fast_Pass(cLine_Of<Real>& line1)
{
    // The fast engine takes the whole pass at once and orders the work as it likes.
    Line1_Points_Of_Pass(Question.Grid, static_cast<long double>(line1.X1), Pass_Points);
    return Sweep_Intersections(Pass_Points);
}

bool cThread_Deviation_Lines::Sweep_Intersections(std::span<const cLine_Point> points)
{
    ++Top_Call;
    Top_Point = 0;
    // The fast engine bounds the deviation only; an error measure takes the reference sweep.
    if (Engine == cIntersection_Engine::Fast && Question.Measure == cMeasure::Deviation) {
        if (!Fast)
            Fast = std::make_unique<cFast_Intersections>(Question, Begin, End, Run);
        return Fast->Sweep(*this, points);
    }
    return Sweep_Intersections_Reference(points);
}

bool cThread_Deviation_Lines::Sweep_Intersections_Reference(std::span<const cLine_Point> points)
{
    if (Question.Precision == cPrecision::Double_53)
        return Sweep_Reference_Of<double>(points);
    return Sweep_Reference_Of<long double>(points);
}

template <class Real>
bool cThread_Deviation_Lines::Sweep_Reference_Of(std::span<const cLine_Point> points)
{
    cLine_Of<Real> line1(0, 0, 0, 0);
    cLine_Of<Real> line2(0, 0, 0, 0);
    for (const cLine_Point& point : points) {
        line1.X1 = static_cast<Real>(point.X1);
        line1.Y1 = static_cast<Real>(point.Y1);
        line1.X2 = static_cast<Real>(point.X2);
        line1.Y2 = static_cast<Real>(point.Y2);
        if (!Pair_Step(line1, line2))
            return false;
    }
    return true;
}

void cThread_Deviation_Lines::Merge_Lines(long double deviation, long double x1, long double y1,
                                          long double x2, long double y2)
{
    Run.Merge({deviation, x1, y1, x2, y2, Number});
}

void cThread_Deviation_Lines::Merge_Intersections()
{
    // The run's record of this mode keeps the deviation alone; its coordinates stay 0.
    Run.Merge({Deviation_Max, 0.0L, 0.0L, 0.0L, 0.0L, Number});
}

bool cThread_Deviation_Lines::Unit_Is_Right() const
{
    if (Question.Precision == cPrecision::Double_53)
        return platform::Sse_Is_Nearest_Without_Flush();
    return platform::Fpu_Is_Extended_Nearest();
}

void cThread_Deviation_Lines::Check_Fpu()
{
    if (Unit_Is_Right())
        return;
    char word[16];
    if (Question.Precision == cPrecision::Double_53) {
        std::snprintf(word, sizeof word, "0x%04X", platform::Sse_Control_Status());
        platform::Message_Box(Text_Fpu_Mode_Heading + std::to_string(Number) + Text_Sse_Mode_Body +
                                  word + ".",
                              Caption_Sse_Mode);
        return;
    }
    std::snprintf(word, sizeof word, "0x%04X", platform::Fpu_Control_Word());
    platform::Message_Box(Text_Fpu_Mode_Heading + std::to_string(Number) + Text_Fpu_Mode_Body +
                              word + ".",
                          Caption_Fpu_Mode);
}

void cThread_Deviation_Lines::Report_Unexpected_Error(const char* what)
{
    try {
        platform::Message_Box(Text_Unexpected_Heading + std::to_string(Number) +
                                  Text_Unexpected_Body + what,
                              Caption_Unexpected);
    } catch (...) {
        // Nothing left to tell it with; the publication still follows.
    }
}

void cThread_Deviation_Lines::Reset_Top()
{
    Top.Reset(Top_Count, Mode == cMode::Intersections);
    Top_Call = 0;
    Top_Point = 0;
}

void cThread_Deviation_Lines::Offer_Pair(const cLine_Point& line1, const cLine_Point& line2,
                                         long double k1, long double b1, long double k2,
                                         long double b2, long double deviation_x,
                                         long double deviation_y, long double xa, long double ya,
                                         long double xb, long double yb, uint64_t point,
                                         uint32_t line2_index)
{
    cTop_Entry entry;
    const bool second = deviation_y > deviation_x;
    entry.Deviation = second ? deviation_y : deviation_x;
    entry.Formula = second ? 2 : 1;
    entry.Axis = entry.Formula;
    entry.Coordinates = {line1.X1, line1.Y1, line1.X2, line1.Y2,         line2.X1,
                         line2.Y1, line2.X2, line2.Y2, second ? xb : xa, second ? yb : ya};
    entry.Key = {k1, b1, k2, b2};
    entry.Call = Top_Call;
    entry.Point = point;
    entry.Line2 = line2_index;
    Top.Offer(entry);
}

void cThread_Deviation_Lines::Finish_Top()
{
    if (Top_Count > 1)
        return;
    Top.Reset(1, Mode == cMode::Intersections);
    if (!(Deviation_Max > 0.0L))
        return;
    cTop_Entry entry;
    entry.Deviation = Deviation_Max;
    if (Mode == cMode::Lines) {
        entry.Coordinates = {X1_Deviation_Max, Y1_Deviation_Max, X2_Deviation_Max,
                             Y2_Deviation_Max};
    } else {
        entry.Formula = Record_Formula;
        const bool error = Question.Measure != cMeasure::Deviation;
        entry.Axis = error ? Record_Axis : Record_Formula;
        if (error)
            entry.Exact = Measure_Max;
        for (size_t i = 0; i < entry.Coordinates.size(); ++i)
            entry.Coordinates[i] = this->*cPair_Record::Fields[i + 1];
        // K and B of both lines as the sweep computed them, for the run's merge.
        auto key_of = [&]<class Real>(Real) {
            cLine_Of<Real> line1(static_cast<Real>(X1_Line1), static_cast<Real>(Y1_Line1),
                                 static_cast<Real>(X2_Line1), static_cast<Real>(Y2_Line1));
            cLine_Of<Real> line2(static_cast<Real>(X1_Line2), static_cast<Real>(Y1_Line2),
                                 static_cast<Real>(X2_Line2), static_cast<Real>(Y2_Line2));
            line1.Calc_K_B(false);
            line2.Calc_K_B(false);
            entry.Key = {line1.K, line1.B, line2.K, line2.B};
        };
        if (Question.Precision == cPrecision::Double_53)
            key_of(0.0);
        else
            key_of(0.0L);
    }
    Top.Offer(entry);
}
