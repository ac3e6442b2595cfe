// The fast engine's walk over the box tree for one line 1, and the evaluation of the pairs that
// the bounds cannot rule out. One walk serves the silent probe (largest bounds first, a few
// blocks) and the sweep (every box that can reach the record).

#include "search/fast_intersections.h"
#include "search/fast_lines.h"
#include "search/shared_state.h"

#include <algorithm>
#include <cmath>

namespace search {
using namespace core;

using namespace fast_lines;
using fast_bounds::cLine1;
using fast_bounds::Double_Below;

namespace {

// Blocks evaluated by the probe of one point.
constexpr size_t Probe_Blocks = 2;

// The smallest double not below `value`.
double Double_Above(long double value)
{
    double d = static_cast<double>(value);
    if (static_cast<long double>(d) < value) {
        d = std::nextafter(d, INFINITY);
    }
    return d;
}

// The smallest value of the precision above the tolerance: a deviation reaches it exactly when
// it is over the tolerance.
template <class Real>
constexpr long double Tolerance_Above = 0.5L +
                                        static_cast<long double>(fast_bounds::cUnit<Real>::U);

} // namespace

void cFast_Intersections::Raise_Limit(cWalk& w)
{
    // On the default question every deviation over the tolerance is found (each shows its box):
    // the record to beat is at most 0.5. Elsewhere only the record counts.
    const long double floor = Event_Floor(w.Best);
    w.Record_Limit = Boxes ? std::min(Double_Below(floor), 0.5) : Double_Below(floor);
    if (w.Shared_Limit != nullptr) {
        // The walkers of a shared call prune against the highest record any of them holds: a
        // pair below it is below the call's final record too, and every pair that reaches it is
        // still evaluated by whoever walks it.
        double shared = w.Shared_Limit->load(std::memory_order_relaxed);
        while (w.Record_Limit > shared && !w.Shared_Limit->compare_exchange_weak(
                                              shared, w.Record_Limit, std::memory_order_relaxed)) {
        }
        w.Record_Limit = std::max(w.Record_Limit, shared);
    }
    w.Limit = std::min(w.Record_Limit, w.Analysis_Limit);
}

void cFast_Intersections::Raise_Analysis_Limit(cWalk& w)
{
    // The thresholds only rise: a pair left out against a lower one stays below the final one.
    w.Analysis_Limit = Analysis_Threshold(w);
    w.Limit = std::min(w.Record_Limit, w.Analysis_Limit);
}

long double cFast_Intersections::Event_Floor(const cBest& best) const
{
    if (!Top_Many) {
        return best.Value;
    }
    return std::min(best.Value, Top->Floor());
}

double cFast_Intersections::Analysis_Threshold(const cWalk& w) const
{
    // The tolerance: every deviation over it is counted.
    double limit = static_cast<double>(Tolerance);
    // The tail: every binade from the run's worst so far down Analysis_Tail below it.
    int worst = Run.Analysis_Worst_Binade.load(std::memory_order_relaxed);
    if (w.Measured_Max > 0) {
        worst = std::max(worst, std::ilogb(w.Measured_Max));
    }
    if (worst != INT32_MIN) {
        const int floor = worst - static_cast<int>(Tables->Tail);
        limit = std::min(limit, std::ldexp(1.0, std::max(floor, -1074)));
    } else {
        limit = 0;
    }
    // The cells: a deviation below a cell's worst so far changes nothing there.
    for (uint32_t m = Member_Start[w.Group]; m < Member_Start[w.Group + 1]; ++m) {
        const long double cell = w.Cells[Member_Cell[m]];
        limit = std::min(limit, cell < 0 ? 0.0 : Double_Below(cell));
    }
    return limit;
}

void cFast_Intersections::Enter_Group(cWalk& w, size_t group)
{
    w.Group = group;
    w.Group_Members = Member_Start[group + 1] - Member_Start[group];
    Take_Feed_Floor(w);
    w.Analysis_Limit = Analysis_Threshold(w);
}

void cFast_Intersections::Take_Feed_Floor(cWalk& w)
{
    long double floor = w.Measured_Max;
    for (uint32_t m = Member_Start[w.Group]; m < Member_Start[w.Group + 1]; ++m) {
        floor = std::min(floor, w.Cells[Member_Cell[m]]);
    }
    w.Feed_Floor = floor;
    // A double is above the floor exactly when it is above the largest double not above it.
    w.Feed_Floor_Double = Double_Below(floor);
}

template <class Real> void cFast_Intersections::Raise_Measured(cWalk& w, Real deviation)
{
    // A probed pair is evaluated again by the sweep, which counts it; its deviation is already a
    // lower bound of the run's worst and of its cells' worst (a maximum takes it twice alike).
    if (deviation > w.Measured_Max) {
        w.Measured_Max = deviation;
        Run.Raise_Analysis_Worst_Binade(std::ilogb(w.Measured_Max));
    }
    for (uint32_t m = Member_Start[w.Group]; m < Member_Start[w.Group + 1]; ++m) {
        long double& cell = w.Cells[Member_Cell[m]];
        if (deviation > cell) {
            cell = deviation;
        }
    }
    Take_Feed_Floor(w);
    // The walk goes on against the raised thresholds at once: the first walk of a cell would
    // otherwise evaluate nearly every pair against the little the cell held before it.
    Raise_Analysis_Limit(w);
}

template <class Real, bool probe>
void cFast_Intersections::Walk(cWalk& w, uint64_t point, long double k1_value, long double b1_value)
{
    if (Levels.empty()) {
        return;
    }
    const Real k1 = static_cast<Real>(k1_value);
    const Real b1 = static_cast<Real>(b1_value);
    const cLine1 line1 = fast_bounds::Make_Line1(k1, b1);
    Raise_Limit(w);

    cBox_Stack stack;
    size_t blocks = 0;
    const bool by_bound = probe || Analysing;
    const uint32_t top_level = static_cast<uint32_t>(Levels.size() - 1);
    Push_Children<Real>(w, line1, by_bound, stack, top_level, 0, Levels[top_level].Size());
    while (stack.Top > 0) {
        const cBox_Stack::cEntry entry = stack.Entries[--stack.Top];
        if (entry.Level == 0) {
            Evaluate_Block<Real>(w, point, k1, b1, line1, entry.Box);
            if constexpr (probe) {
                if (++blocks >= Probe_Blocks) {
                    break;
                }
            }
        } else {
            const size_t below = Levels[entry.Level - 1].Size();
            const size_t first = static_cast<size_t>(entry.Box) * Fan_Out;
            Push_Children<Real>(w, line1, by_bound, stack, entry.Level - 1, first,
                                std::min(first + Fan_Out, below));
        }
        if (w.Work >= w.Next_Poll) {
            Poll(w);
            if (w.Cancelled) {
                return;
            }
        }
    }
}

template <class Real>
inline void cFast_Intersections::Push_Children(cWalk& w, const cLine1& line1, bool by_bound,
                                               cBox_Stack& stack, uint32_t level, size_t first,
                                               size_t last)
{
    using fast_bounds::cV2;
    const cLevel& boxes = Levels[level];
    const size_t count = last - first;
    // The children's first bounds two at a time (vector arithmetic), then the few that can
    // reach the limit one by one.
    double numerators[Fan_Out];
    double gaps[Fan_Out];
    {
        const double exact1 = line1.Exact ? 1.0 : 0.0;
        for (size_t i = 0; i < count; i += 2) {
            const size_t a = first + i;
            const size_t b = i + 1 < count ? a + 1 : a;
            const cV2 exact{exact1 * static_cast<double>(boxes.Exact[a]),
                            exact1 * static_cast<double>(boxes.Exact[b])};
            const fast_bounds::cBox_Check_2 check = fast_bounds::Box_Check_2(
                line1, cV2{boxes.K_Low[a], boxes.K_Low[b]}, cV2{boxes.K_High[a], boxes.K_High[b]},
                cV2{boxes.B_Low[a], boxes.B_Low[b]}, cV2{boxes.B_High[a], boxes.B_High[b]},
                cV2{boxes.Q_Low[a], boxes.Q_Low[b]}, cV2{boxes.Q_High[a], boxes.Q_High[b]}, exact);
            numerators[i] = check.Numerator[0];
            gaps[i] = check.Gap[0];
            if (i + 1 < count) {
                numerators[i + 1] = check.Numerator[1];
                gaps[i + 1] = check.Gap[1];
            }
        }
    }
    double bounds[Fan_Out];
    cBox_Stack::cEntry found[Fan_Out];
    size_t kept = 0;
    for (size_t j = 0; j < count; ++j) {
        const size_t i = first + j;
        const double numerator = numerators[j];
        const double gap = gaps[j];
        if (fast_bounds::Below<Real>(numerator, gap, w.Limit) ||
            fast_bounds::Inside_Slope_Test(line1, boxes.K_Low[i], boxes.K_High[i])) {
            continue;
        }
        // The sharper bound, worth its cost only near the limit.
        if (fast_bounds::Below<Real>(numerator, gap, 3.0 * w.Limit) &&
            fast_bounds::Box_Sharp_Bound<Real>(line1, boxes.K_Low[i], boxes.K_High[i],
                                               boxes.B_Low[i], boxes.B_High[i]) < w.Limit) {
            continue;
        }
        // By bound: insertion into a sorted run, smallest first, so that the largest is pushed
        // last and taken first.
        size_t at = kept;
        if (by_bound) {
            const double bound = fast_bounds::Bound<Real>(numerator, gap);
            while (at > 0 && bounds[at - 1] > bound) {
                bounds[at] = bounds[at - 1];
                found[at] = found[at - 1];
                --at;
            }
            bounds[at] = bound;
        }
        found[at] = {level, static_cast<uint32_t>(i)};
        ++kept;
    }
    if (by_bound) {
        for (size_t i = 0; i < kept; ++i) {
            stack.Entries[stack.Top++] = found[i];
        }
    } else {
        for (size_t i = kept; i-- > 0;) {
            stack.Entries[stack.Top++] = found[i];
        }
    }
    w.Stats.Box_Checks += count;
    w.Work += count;
}

template void cFast_Intersections::Walk<long double, true>(cWalk&, uint64_t, long double,
                                                           long double);
template void cFast_Intersections::Walk<long double, false>(cWalk&, uint64_t, long double,
                                                            long double);
template void cFast_Intersections::Walk<double, true>(cWalk&, uint64_t, long double, long double);
template void cFast_Intersections::Walk<double, false>(cWalk&, uint64_t, long double, long double);

template <class Real>
void cFast_Intersections::Evaluate_Block(cWalk& w, uint64_t point, Real k1, Real b1,
                                         const cLine1& l, size_t block)
{
    const size_t first = block * Block_Size;
    const size_t count = std::min(first + Block_Size, K_Hi.size()) - first;
    w.Stats.Pair_Checks += count;
    w.Work += count;
    // The analysis weighs each evaluated pair by its copies: their line comes while the bounds
    // are computed.
    if (Analysing) {
        __builtin_prefetch(Copies.data() + first);
    }
    // Every pair's bound at once (vector arithmetic), then the few that can reach the limit.
    const double limit = w.Limit;
    double slack[Block_Size]; // > 0: no deviation of the pair reaches the limit
    {
        const double* k2s = K_Hi.data() + first;
        const double* b2s = B_Hi.data() + first;
        const double* q2s = Q.data() + first;
        const uint8_t* exact2 = Exact.data() + first;
        const double exact1 = l.Exact ? 1.0 : 0.0;
        for (size_t i = 0; i < count; ++i) {
            const fast_bounds::cPair_Check check = fast_bounds::Pair_Numerator(
                l, k2s[i], b2s[i], q2s[i], exact1 * static_cast<double>(exact2[i]));
            slack[i] = limit * check.Gap - fast_bounds::Ulp_Factor<Real> * check.Numerator;
        }
    }
    bool any = false;
    for (size_t i = 0; i < count; ++i) {
        any = any || slack[i] <= 0.0;
    }
    if (!any) {
        return;
    }
    if constexpr (sizeof(Real) == sizeof(double)) {
        if (Analysing) {
            Evaluate_Doubles(w, point, k1, b1, first, count, slack);
            return;
        }
    }
    // No sharper bound per pair: it prunes well under 1% of the pairs the first bound keeps and
    // costs more than the evaluations it saves. A pair evaluated that a bound did not need lies
    // below the limit, so below the record and every threshold (see Take_Pair).
    Real gate = Gate_Of<Real>(w.Best);
    for (size_t i = 0; i < count; ++i) {
        if (slack[i] > 0.0) {
            continue;
        }
        const size_t c = first + i;
        ++w.Stats.Pair_Evaluations;
        w.Work += 4;
        const Real k2 = K_Of<Real>(c);
        // The slope test of line 1 against line 2 (that against zero held when the line was
        // kept).
        if (Compare_Real<Real>(k1, k2, false) < 0) {
            continue;
        }
        const Real b2 = B_Of<Real>(c);
        // No value of the evaluation lives past it (a call would store them in 80 bits, slow):
        // an event computes its intersection again.
        const cIntersection_Of<Real> at = Intersect(k1, b1, k2, b2);
        Real deviation_x = at.Xa - at.Xb;
        deviation_x = Abs_Of(deviation_x);
        Real deviation_y = at.Ya - at.Yb;
        deviation_y = Abs_Of(deviation_y);
        Take_Pair<Real>(w, point, c, k1, b1, deviation_x, deviation_y, gate);
    }
}

void cFast_Intersections::Evaluate_Doubles(cWalk& w, uint64_t point, double k1, double b1,
                                           size_t first, size_t count, const double* slack)
{
    using fast_bounds::cV2;
    // Every pair of the block at once, two per vector register: the pair step's operations in
    // its order, lane by lane, each rounded as the scalar one is (IEEE double, to nearest). A
    // pair that fails the slope test is computed too and then left out.
    double deviations_x[Block_Size];
    double deviations_y[Block_Size];
    const cV2 k1s{k1, k1};
    const cV2 b1s{b1, b1};
    for (size_t i = 0; i < count; i += 2) {
        const size_t j = i + 1 < count ? i + 1 : i;
        const cV2 k2{K_Hi[first + i], K_Hi[first + j]};
        const cV2 b2{B_Hi[first + i], B_Hi[first + j]};
        const cV2 d1 = b2 - b1s;
        const cV2 d2 = k1s - k2;
        const cV2 xa = d1 / d2;
        const cV2 k1_xa = k1s * xa;
        const cV2 ya = k1_xa + b1s;
        const cV2 p = k1s * b2;
        const cV2 q = k2 * b1s;
        const cV2 n = p - q;
        const cV2 yb = n / d2;
        const cV2 yb_b2 = yb - b2;
        const cV2 xb = yb_b2 / k2;
        const cV2 deviation_x = fast_bounds::V2_Abs(xa - xb);
        const cV2 deviation_y = fast_bounds::V2_Abs(ya - yb);
        deviations_x[i] = deviation_x[0];
        deviations_y[i] = deviation_y[0];
        deviations_x[j] = deviation_x[1];
        deviations_y[j] = deviation_y[1];
    }
    double gate = Gate_Of<double>(w.Best);
    for (size_t i = 0; i < count; ++i) {
        if (slack[i] > 0.0) {
            continue;
        }
        const size_t c = first + i;
        ++w.Stats.Pair_Evaluations;
        w.Work += 2;
        if (Compare_Real<double>(k1, K_Hi[c], false) < 0) {
            continue;
        }
        Take_Pair<double>(w, point, c, k1, b1, deviations_x[i], deviations_y[i], gate);
    }
}

template <class Real> Real cFast_Intersections::Gate_Of(const cBest& best) const
{
    // An event needs a deviation at least the record's (equal ones may be earlier in sweep
    // order), or on the default question one over the tolerance.
    const long double floor = Event_Floor(best);
    const long double gate = Boxes ? std::min(floor, Tolerance_Above<Real>) : floor;
    // A double is below the gate exactly when it is below the least double not below it.
    if constexpr (sizeof(Real) == sizeof(double)) {
        return Double_Above(gate);
    } else {
        return gate;
    }
}

template <class Real>
inline void cFast_Intersections::Take_Pair(cWalk& w, uint64_t point, size_t candidate, Real k1,
                                           Real b1, Real deviation_x, Real deviation_y, Real& gate)
{
    if (Analysing) {
        // The analysis's share of the pair step: every pair evaluated outside the probe is
        // counted, weighted by the identical lines 1 and 2 it stands for. A pair evaluated that
        // its bound did not need lies below every threshold: it adds only to binades below the
        // tail.
        const Real deviation = deviation_x > deviation_y ? deviation_x : deviation_y;
        if (!w.Silent) {
            const Real tolerance = static_cast<Real>(Tolerance);
            const uint64_t weight = uint64_t{Copies[candidate]} * w.Group_Members;
            w.Counts[cDeviation_Tally::Slot(deviation)] += weight;
            *w.Over_Tolerance +=
                weight * (uint64_t{deviation_x > tolerance} + uint64_t{deviation_y > tolerance});
        }
        bool raises;
        if constexpr (sizeof(Real) == sizeof(double)) {
            raises = deviation > w.Feed_Floor_Double;
        } else {
            raises = deviation > w.Feed_Floor;
        }
        if (raises) {
            [[unlikely]] Raise_Measured<Real>(w, deviation);
        }
    }
    if (deviation_x < gate && deviation_y < gate) {
        [[likely]] return;
    }
    Record_Event<Real>(w, point, candidate, k1, b1, deviation_x, deviation_y);
    gate = Gate_Of<Real>(w.Best);
}

template <class Real>
void cFast_Intersections::Record_Event(cWalk& w, uint64_t point, size_t candidate, Real k1, Real b1,
                                       Real deviation_x, Real deviation_y)
{
    cBest& best = w.Best;
    const cIntersection_Of<Real> at =
        Intersect(k1, b1, K_Of<Real>(candidate), B_Of<Real>(candidate));
    const uint32_t line2 = Sweep_Index[candidate];
    long double value_x = deviation_x;
    long double value_y = deviation_y;
    // Over the tolerance on the default question: the reference shows a box and records the
    // marker; the box is shown at the end of the call, in sweep order.
    if (Boxes) {
        if (value_x > Tolerance) {
            if (!w.Silent) {
                w.Reports.push_back({point, static_cast<uint32_t>(candidate), 0, value_x});
            }
            value_x = Over_Tolerance_Marker;
        }
        if (value_y > Tolerance) {
            if (!w.Silent) {
                w.Reports.push_back({point, static_cast<uint32_t>(candidate), 1, value_y});
            }
            value_y = Over_Tolerance_Marker;
        }
    }
    bool raised = false;
    if (best.Beaten_By(value_x, point, line2, 0)) {
        best = {value_x, static_cast<int64_t>(point), line2, 0, at.Xa, at.Ya};
        raised = true;
    }
    if (best.Beaten_By(value_y, point, line2, 1)) {
        best = {value_y, static_cast<int64_t>(point), line2, 1, at.Xb, at.Yb};
        raised = true;
    }
    if (Top_Many && (value_x > 0.0L || value_y > 0.0L)) {
        const cLine_Point line1 = Call_Points.At(point);
        // Line 2's coordinates are found at the end of the call, for the entries still listed.
        if (Top->Floor() <= std::max(value_x, value_y)) {
            Sink->Offer_Pair({line1,
                              {},
                              {k1, b1, K_Of<Real>(candidate), B_Of<Real>(candidate)},
                              {at.Xa, at.Ya, at.Xb, at.Yb},
                              value_x,
                              value_y,
                              point,
                              line2});
            raised = true;
        }
    }
    if (raised) {
        Raise_Limit(w);
    }
}

void cFast_Intersections::Poll(cWalk& w)
{
    w.Next_Poll = w.Work + Poll_Interval;
    if (Run.Cancelled()) {
        w.Cancelled = true;
        return;
    }
    // The owner's progress: the groups handed out so far (to it and to its helpers).
    if (w.Helper) {
        return;
    }
    const uint64_t done =
        std::min<uint64_t>(Next_Group.load(std::memory_order_relaxed), Points_Total);
    const uint64_t percent = Points_Total == 0 ? 0 : done * 100 / Points_Total;
    Sink->Show_Progress(static_cast<uint32_t>(std::min<uint64_t>(percent, 99)));
}

} // namespace search
