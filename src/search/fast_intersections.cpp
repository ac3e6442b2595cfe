// The fast engine's calls: the line-1 points of a call grouped and ordered, the probe and the
// sweep over them, the record published, and on the default question the reports replayed in
// the reference sweep's order.

#include "search/fast_intersections.h"

#include "core/compare_long_double.h"
#include "core/line.h"
#include "core/precision.h"
#include "platform/clock.h"
#include "platform/fpu.h"
#include "search/call_board.h"
#include "search/fast_lines.h"
#include "search/pass_lines.h"
#include "search/shared_state.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <list>
#include <tuple>
#include <unordered_map>

namespace search {
using namespace core;

using namespace fast_lines;

namespace {

// Points probed before a sweep (see Sweep_Of), and with the analysis on at least the largest
// groups of each heat-map cell.
constexpr size_t Probe_Points = 2048;
constexpr uint32_t Probe_Per_Cell = 16;

// Whether the calling thread's units compute as the bounds assume: the bounds themselves are
// evaluated in SSE doubles rounded to nearest, and at 64 bits the pairs on the x87 unit with a
// 64-bit significand rounded to nearest.
template <class Real> bool Unit_As_Assumed()
{
    if (!platform::Sse_Is_Nearest_Without_Flush()) {
        return false;
    }
    if constexpr (sizeof(Real) == sizeof(double)) {
        return true;
    } else {
        return platform::Fpu_Is_Extended_Nearest();
    }
}

// K1 and B1 of a swept point, exactly (hi + lo).
template <class Point> long double K1_Of(const Point& point)
{
    return static_cast<long double>(point.K_Hi) + static_cast<long double>(point.K_Lo);
}

template <class Point> long double B1_Of(const Point& point)
{
    return static_cast<long double>(point.B_Hi) + static_cast<long double>(point.B_Lo);
}

uint64_t Now_Ns()
{
    return static_cast<uint64_t>(platform::Monotonic_Nanoseconds());
}

// The nanoseconds since `start`, which moves on to now: the phase timers' one clock reading per
// phase.
uint64_t Lap(uint64_t& start)
{
    const uint64_t now = Now_Ns();
    const uint64_t elapsed = now - start;
    start = now;
    return elapsed;
}

} // namespace

cFast_Intersections::cFast_Intersections(const cQuestion& question, uint32_t begin, uint32_t end,
                                         cRun_State& run)
    : Question(question), Run(run), Boxes(question.Is_Default()), Begin(begin), End(end)
{
}

cFast_Intersections::~cFast_Intersections() = default;

bool cFast_Intersections::Sweep(cPair_Sink& sink, std::span<const cLine_Point> points)
{
    return With_Precision(Question.Precision,
                          [&]<class Real>(Real) { return Sweep_Of<Real>(sink, points); });
}

template <class Real>
bool cFast_Intersections::Sweep_Of(cPair_Sink& sink, std::span<const cLine_Point> points)
{
    // No lines 2: no pair, and (as in the reference) no look at the cancel flag either.
    if (static_cast<Real>(Begin) >= static_cast<Real>(End) || points.empty()) {
        return true;
    }
    // A cancel already requested stops the call before it does anything, as at the head of the
    // reference's first line-2 pass.
    if (Run.Cancelled()) {
        return false;
    }
    // The bounds hold for units rounding to nearest. Under any other mode (which the worker
    // reports at its start for its precision's unit) every pair is evaluated, by the reference
    // pair step.
    if (!Unit_As_Assumed<Real>()) {
        return sink.Sweep_Every_Pair(points);
    }
    if (!Open_Call<Real>(sink, points)) {
        return false;
    }
    cWalk& w = Own;
    uint64_t phase_start = Now_Ns();
    Order_Points<Real>(points);
    if (Analysing) {
        Gather_Members(points);
    }
    Stats_.Prepare_Ns += Lap(phase_start);
    Probe<Real>(w);
    Stats_.Probe_Ns += Lap(phase_start);
    Walk_Call<Real>(w);
    Stats_.Add_Walk(w.Stats);
    ++Stats_.Calls;
    phase_start = Now_Ns();
    Publish_Call<Real>(w, points);
    Stats_.Publish_Ns += Lap(phase_start);
    Sink = nullptr;
    return !w.Cancelled;
}

template <class Real>
bool cFast_Intersections::Open_Call(cPair_Sink& sink, std::span<const cLine_Point> points)
{
    if (!Built) {
        uint64_t build_start = Now_Ns();
        const bool built = Build<Real>();
        Stats_.Build_Ns += Lap(build_start);
        if (!built) {
            // Cancelled while the tables were built: nothing examined, the next call builds anew.
            Free_Tables();
            return false;
        }
        Built = true;
    }
    Tables = sink.Analysis();
    Analysing = Tables != nullptr;
    if (Analysing && Copies.empty()) {
        Count_Copies<Real>();
    }
    Sink = &sink;
    Top = &sink.Top();
    Call_Points = points;
    Top_Many = Top->Capacity() > 1;
    cWalk& w = Own;
    w.Reports.clear();
    w.Shared_Limit = nullptr;
    w.Cancelled = false;
    w.Work = 0;
    w.Next_Poll = Poll_Interval;
    w.Stats = {};
    if (Analysing) {
        w.Counts = Tables->Counts;
        w.Over_Tolerance = Tables->Over_Tolerance;
        w.Cells = Tables->Cells.data();
    }
    w.Best = cBest{};
    w.Best.Value = sink.Record().Deviation_Max;
    Next_Group.store(0, std::memory_order_relaxed);
    Points_Total = 0;
    sink.Show_Progress(0);
    return true;
}

template <class Real> void cFast_Intersections::Order_Points(std::span<const cLine_Point> points)
{
    // K1 and B1 of every point, as the reference pair step computes them; of identical lines 1
    // only the first is swept (the others repeat its deviations later in sweep order). One sort
    // groups identical lines (equal K1 and B1 have equal sizes) and orders the groups largest
    // first: their deviations are the largest, so the record rises early. The order among
    // groups changes only the work done, never the result, which sweep order settles.
    const size_t count = points.size();
    std::vector<uint32_t>& group = Point_Group; // the first point with the same K1 and B1
    std::vector<cPoint>& order = Point_Order;
    std::vector<cPoint_Key>& keys = Point_Keys;
    group.resize(count);
    order.clear();
    keys.resize(count);
    cLine_Of<Real> line(0, 0, 0, 0);
    for (size_t p = 0; p < count; ++p) {
        line.Place(points[p]);
        line.Calc_K_B(false);
        const cSplit k = Split(line.K);
        const cSplit b = Split(line.B);
        const double k_abs = std::fabs(k.Hi);
        const double b_abs = std::fabs(b.Hi);
        keys[p] = {-(k_abs * b_abs + b_abs), Order_Key(k.Hi), Order_Key(k.Lo),
                   Order_Key(b.Hi),          Order_Key(b.Lo), static_cast<uint32_t>(p)};
    }
    std::sort(keys.begin(), keys.end(), [](const cPoint_Key& a, const cPoint_Key& b) {
        return std::tie(a.Size, a.K_Hi, a.K_Lo, a.B_Hi, a.B_Lo, a.Point) <
               std::tie(b.Size, b.K_Hi, b.K_Lo, b.B_Hi, b.B_Lo, b.Point);
    });
    for (size_t i = 0; i < count; ++i) {
        const cPoint_Key& key = keys[i];
        const bool first = i == 0 || key.K_Hi != keys[i - 1].K_Hi || key.K_Lo != keys[i - 1].K_Lo ||
                           key.B_Hi != keys[i - 1].B_Hi || key.B_Lo != keys[i - 1].B_Lo;
        if (first) {
            order.push_back({From_Order_Key(key.K_Hi), From_Order_Key(key.K_Lo),
                             From_Order_Key(key.B_Hi), From_Order_Key(key.B_Lo), key.Point});
        }
        group[key.Point] = order.back().Point;
    }
}

void cFast_Intersections::Gather_Members(std::span<const cLine_Point> points)
{
    // The points of each swept group, with the heat-map cells they fall in.
    const size_t count = points.size();
    const std::vector<cPoint>& order = Point_Order;
    const std::vector<uint32_t>& group = Point_Group;
    std::vector<uint32_t> group_index(count);
    for (size_t g = 0; g < order.size(); ++g) {
        group_index[order[g].Point] = static_cast<uint32_t>(g);
    }
    Member_Start.assign(order.size() + 1, 0);
    for (size_t p = 0; p < count; ++p) {
        ++Member_Start[group_index[group[p]] + 1];
    }
    for (size_t g = 0; g < order.size(); ++g) {
        Member_Start[g + 1] += Member_Start[g];
    }
    Member_Cell.resize(count);
    std::vector<uint32_t> next(Member_Start.begin(), Member_Start.end() - 1);
    const uint64_t step = Question.Grid.Step;
    for (size_t p = 0; p < count; ++p) {
        Member_Cell[next[group_index[group[p]]]++] = static_cast<uint32_t>(
            static_cast<uint64_t>(points[p].Y1) / step * Question.Grid.Values +
            static_cast<uint64_t>(points[p].X1) / step);
    }
}

template <class Real> void cFast_Intersections::Probe(cWalk& w)
{
    // A silent probe first: a sample of the points, each against the few blocks of lines 2 with
    // the largest bounds, raises the record to near its final value before the sweep proper, so
    // that the sweep can skip most pairs from its first point on. With the analysis on, the
    // largest groups of every heat-map cell are probed too, against the analysis's thresholds,
    // so that each cell starts from a deviation of its own.
    const std::vector<cPoint>& order = Point_Order;
    w.Silent = true;
    w.Analysis_Limit = INFINITY;
    const size_t probe_stride = std::max<size_t>(1, order.size() / Probe_Points);
    std::vector<uint32_t> cell_probes;
    if (Analysing) {
        cell_probes.assign(Tables->Cells.size(), 0);
    }
    for (size_t i = 0; i < order.size() && !w.Cancelled; ++i) {
        bool probe = i % probe_stride == 0;
        if (Analysing) {
            uint32_t& probes = cell_probes[Member_Cell[Member_Start[i]]];
            if (probes < Probe_Per_Cell) {
                ++probes;
                probe = true;
            }
        }
        if (!probe) {
            continue;
        }
        if (Analysing) {
            Enter_Group(w, i);
        }
        Walk<Real, true>(w, order[i].Point, K1_Of(order[i]), B1_Of(order[i]));
    }
    w.Silent = false;
    w.Analysis_Limit = INFINITY;
}

template <class Real> void cFast_Intersections::Walk_Call(cWalk& w)
{
    // The sweep: the groups in pieces from the call's cursor, shared (see Take_Piece) with the
    // workers of the run that have finished their own ranges.
    const bool shared = Sink->Shares_Calls() && !Top_Many && !w.Cancelled;
    if (shared) {
        Open_Best = w.Best;
        Open_Measured = w.Measured_Max;
        if (Analysing) {
            Open_Cells.assign(Tables->Cells.begin(), Tables->Cells.end());
            Open_Counts = Tables->Slots;
        }
        Helpers = 0;
        Handed_Over.clear();
        Helper_Walks.clear();
        Helper_Error = nullptr;
        Raise_Limit(w);
        Call_Record_Limit.store(w.Record_Limit, std::memory_order_relaxed);
        w.Shared_Limit = &Call_Record_Limit;
    }
    Points_Total = Point_Order.size();
    uint64_t phase_start = Now_Ns();
    if (!shared) {
        if (!w.Cancelled) {
            Walk_Groups<Real>(w);
        }
        Stats_.Walk_Ns += Lap(phase_start);
        return;
    }
    {
        Run.Call_Board.Open(*this);
        // Also when the walk throws: no helper may go on with a call that has ended.
        struct cClose {
            cFast_Intersections& Call;
            uint64_t& Phase_Start;
            ~cClose()
            {
                Call.Stats_.Walk_Ns += Lap(Phase_Start);
                Call.Run.Call_Board.Close(Call);
                // After a cancel or an error groups are left: no helper takes a piece of them.
                Call.Next_Group.store(Call.Points_Total, std::memory_order_relaxed);
                Call.Wait_For_Helpers();
            }
        } close{*this, phase_start};
        if (!w.Cancelled) {
            Walk_Groups<Real>(w);
            Take_Back_Groups<Real>(w);
        }
    }
    w.Shared_Limit = nullptr;
    Merge_Helpers(w);
    Stats_.Join_Ns += Lap(phase_start);
}

template <class Real>
void cFast_Intersections::Publish_Call(cWalk& w, std::span<const cLine_Point> points)
{
    const cBest& best = w.Best;
    if (best.Point >= 0) {
        Sink->Set_Record({best.Value, points[static_cast<size_t>(best.Point)],
                          Line2_At<Real>(best.Line2), best.X12, best.Y12},
                         static_cast<uint8_t>(best.Which + 1));
    }
    if (Top_Many) {
        Complete_Top_Entries<Real>();
    }
    if (!w.Reports.empty()) {
        Show_Reports<Real>(points, Point_Group, w.Reports);
    }
    w.Reports.clear();
}

bool cFast_Intersections::Take_Piece(bool helper, uint64_t& first, uint64_t& last)
{
    const uint64_t floor = Run.Call_Board.Piece_Floor();
    const uint64_t divisor = 2 * uint64_t{std::max<uint32_t>(1, Run.Call_Board.Workers())};
    uint64_t next = Next_Group.load(std::memory_order_relaxed);
    for (;;) {
        if (next >= Points_Total) {
            return false;
        }
        // The analysis's groups cost far more each, and a helper's more than its owner's (its
        // cells' thresholds are its own): they go out one at a time.
        const uint64_t left = Points_Total - next;
        const uint64_t size =
            Analysing ? 1 : std::min(left, helper ? std::max(floor, left / divisor) : floor);
        if (Next_Group.compare_exchange_weak(next, next + size, std::memory_order_relaxed)) {
            first = next;
            last = next + size;
            return true;
        }
    }
}

template <class Real> void cFast_Intersections::Walk_Group(cWalk& w, uint64_t group)
{
    const cPoint& point = Point_Order[group];
    if (Analysing) {
        Enter_Group(w, group);
    }
    Walk<Real, false>(w, point.Point, K1_Of(point), B1_Of(point));
    if (!w.Cancelled) {
        ++w.Stats.Points;
    }
}

template <class Real> void cFast_Intersections::Walk_Groups(cWalk& w)
{
    uint64_t first = 0;
    uint64_t last = 0;
    // A helper walks its piece a few groups at a time from its Piece, from which the owner may
    // take the last ones back.
    const bool owner_may_take = w.Helper && Points_Total <= Piece_Index_Max;
    while (Take_Piece(w.Helper, first, last)) {
        if (owner_may_take) {
            w.Piece.store(first << 32 | last, std::memory_order_relaxed);
            while (Take_Front(w.Piece, first, last)) {
                for (uint64_t g = first; g < last && !w.Cancelled; ++g) {
                    Walk_Group<Real>(w, g);
                }
                if (w.Cancelled) {
                    return;
                }
            }
            continue;
        }
        for (uint64_t g = first; g < last; ++g) {
            Walk_Group<Real>(w, g);
            if (w.Cancelled) {
                return;
            }
        }
    }
}

bool cFast_Intersections::Take_Front(std::atomic<uint64_t>& piece, uint64_t& first, uint64_t& last)
{
    // A few groups at a time: the helper's cost per group stays small, and the owner waits at
    // most for these.
    constexpr uint64_t Step = 4;
    uint64_t packed = piece.load(std::memory_order_relaxed);
    for (;;) {
        const uint64_t next = packed >> 32;
        const uint64_t end = packed & Piece_Index_Max;
        if (next >= end) {
            return false;
        }
        const uint64_t stop = std::min(end, next + Step);
        if (piece.compare_exchange_weak(packed, stop << 32 | end, std::memory_order_relaxed)) {
            first = next;
            last = stop;
            return true;
        }
    }
}

bool cFast_Intersections::Take_Back(std::atomic<uint64_t>& piece, uint64_t& group)
{
    uint64_t packed = piece.load(std::memory_order_relaxed);
    for (;;) {
        const uint64_t next = packed >> 32;
        const uint64_t end = packed & Piece_Index_Max;
        if (next >= end) {
            return false;
        }
        if (piece.compare_exchange_weak(packed, next << 32 | (end - 1),
                                        std::memory_order_relaxed)) {
            group = end - 1;
            return true;
        }
    }
}

template <class Real> void cFast_Intersections::Take_Back_Groups(cWalk& w)
{
    // Once the cursor has run out the owner walks what is left of its helpers' pieces, from
    // their ends, rather than wait for a helper that the scheduler has put aside: it then waits
    // for the few groups each helper is walking at most.
    std::vector<cWalk*> helpers;
    for (bool took = true; took && !w.Cancelled;) {
        took = false;
        {
            std::lock_guard<std::mutex> lock(Share_Mutex);
            helpers = Helper_Walks;
        }
        for (cWalk* helper : helpers) {
            uint64_t group = 0;
            while (!w.Cancelled && Take_Back(helper->Piece, group)) {
                Walk_Group<Real>(w, group);
                took = true;
            }
        }
    }
}

void cFast_Intersections::Join()
{
    std::lock_guard<std::mutex> lock(Share_Mutex);
    ++Helpers;
}

void cFast_Intersections::Help()
{
    With_Precision(Question.Precision, [this]<class Real>(Real) { Help_Of<Real>(); });
}

template <class Real> void cFast_Intersections::Help_Of()
{
    // The state goes back to the owner whatever happens here; an error fails the owner's call.
    std::list<std::unique_ptr<cWalk>> state;
    std::exception_ptr error;
    try {
        state.push_back(std::make_unique<cWalk>());
        cWalk& w = *state.back();
        w.Helper = true;
        {
            // The owner may take groups back from the walk's pieces until it merges the walk.
            std::lock_guard<std::mutex> lock(Share_Mutex);
            Helper_Walks.push_back(&w);
        }
        // A thread whose units do not compute as the bounds assume takes no group.
        if (Unit_As_Assumed<Real>()) {
            w.Best = Open_Best;
            w.Measured_Max = Open_Measured;
            w.Shared_Limit = &Call_Record_Limit;
            if (Analysing) {
                w.Own_Cells = Open_Cells;
                w.Own_Counts.assign(Open_Counts, 0);
                w.Counts = w.Own_Counts.data();
                w.Over_Tolerance = &w.Own_Over_Tolerance;
                w.Cells = w.Own_Cells.data();
            }
            w.Next_Poll = Poll_Interval;
            Walk_Groups<Real>(w);
            Run.Call_Board.Count_Helped(w.Stats.Points);
        }
    } catch (...) {
        // The walk stays until the owner's merge, which drops it: the owner may still be
        // taking groups back from its piece.
        error = std::current_exception();
    }
    std::lock_guard<std::mutex> lock(Share_Mutex);
    Handed_Over.splice(Handed_Over.end(), state);
    if (error && !Helper_Error) {
        Helper_Error = error;
    }
    --Helpers;
    Share_Done.notify_all();
}

void cFast_Intersections::Wait_For_Helpers()
{
    std::unique_lock<std::mutex> lock(Share_Mutex);
    // Once the owner has taken back what is left of their pieces, each helper is walking a few
    // groups at most: a short wait.
    Share_Done.wait(lock, [this] { return Helpers == 0; });
}

void cFast_Intersections::Merge_Helpers(cWalk& w)
{
    std::lock_guard<std::mutex> lock(Share_Mutex);
    if (Helper_Error) {
        const std::exception_ptr error = Helper_Error;
        Helper_Error = nullptr;
        Helper_Walks.clear();
        Handed_Over.clear();
        std::rethrow_exception(error);
    }
    for (const std::unique_ptr<cWalk>& helper : Handed_Over) {
        const cBest& b = helper->Best;
        if (b.Point >= 0 &&
            w.Best.Beaten_By(b.Value, static_cast<uint64_t>(b.Point), b.Line2, b.Which)) {
            w.Best = b;
        }
        w.Reports.insert(w.Reports.end(), helper->Reports.begin(), helper->Reports.end());
        if (Analysing) {
            for (size_t i = 0; i < helper->Own_Counts.size(); ++i) {
                w.Counts[i] += helper->Own_Counts[i];
            }
            *w.Over_Tolerance += helper->Own_Over_Tolerance;
            for (size_t i = 0; i < helper->Own_Cells.size(); ++i) {
                w.Cells[i] = std::max(w.Cells[i], helper->Own_Cells[i]);
            }
        }
        w.Measured_Max = std::max(w.Measured_Max, helper->Measured_Max);
        w.Cancelled = w.Cancelled || helper->Cancelled;
        w.Stats.Add_Walk(helper->Stats);
        Stats_.Points_Helped += helper->Stats.Points;
    }
    Helper_Walks.clear();
    Handed_Over.clear();
}

template <class Real> void cFast_Intersections::Count_Copies()
{
    // Each candidate stands for every line 2 of the range with its K and B.
    const size_t n = K_Hi.size();
    auto key_of = [this](size_t c) { return Key_Of(Split(K_Of<Real>(c)), Split(B_Of<Real>(c))); };
    auto less = [](const cKey& a, const cKey& b) {
        return std::tie(a.K_Hi, a.K_Lo, a.B_Hi, a.B_Lo) < std::tie(b.K_Hi, b.K_Lo, b.B_Hi, b.B_Lo);
    };
    std::vector<std::pair<cKey, uint32_t>> keys(n);
    for (size_t c = 0; c < n; ++c) {
        keys[c] = {key_of(c), static_cast<uint32_t>(c)};
    }
    std::sort(keys.begin(), keys.end(),
              [&](const auto& a, const auto& b) { return less(a.first, b.first); });
    Copies.assign(n, 0);
    Visit_Range_Lines<Real>(Question.Grid, Begin, End, [&](uint64_t, cLine_Of<Real>& line) {
        line.Calc_K_B(false);
        const cKey key = Key_Of(Split(line.K), Split(line.B));
        const auto it = std::lower_bound(
            keys.begin(), keys.end(), key,
            [&](const std::pair<cKey, uint32_t>& a, const cKey& b) { return less(a.first, b); });
        if (it != keys.end() && it->first == key) {
            ++Copies[it->second];
        }
        return true;
    });
}

template <class Real> void cFast_Intersections::Complete_Top_Entries()
{
    // The entries of this call, by line 2's sweep index; one visit of the range finds them all.
    std::vector<cTop_Entry*> pending = Sink->Entries_Of_Call();
    if (pending.empty()) {
        return;
    }
    std::sort(pending.begin(), pending.end(),
              [](const cTop_Entry* a, const cTop_Entry* b) { return a->Line2 < b->Line2; });
    size_t next = 0;
    Visit_Range_Lines<Real>(Question.Grid, Begin, End, [&](uint64_t index, cLine_Of<Real>& line) {
        while (next < pending.size() && pending[next]->Line2 == index) {
            pending[next++]->Place_Line(4, line.Points());
        }
        return next < pending.size();
    });
}

template <class Real>
void cFast_Intersections::Show_Reports(std::span<const cLine_Point> points,
                                       const std::vector<uint32_t>& group,
                                       const std::vector<cReport>& reports)
{
    // Every pair identical to a reported one reports too: the points of the call with the same
    // K1 and B1, times the lines 2 of the range with the same K2 and B2.
    auto key_of = [this](size_t c) { return Key_Of(Split(K_Of<Real>(c)), Split(B_Of<Real>(c))); };
    std::unordered_map<cKey, std::vector<uint32_t>, cKey_Hash> lines2;
    for (const cReport& report : reports) {
        lines2.try_emplace(key_of(report.Line2));
    }
    Visit_Range_Lines<Real>(Question.Grid, Begin, End, [&](uint64_t index, cLine_Of<Real>& line) {
        line.Calc_K_B(false);
        const auto it = lines2.find(Key_Of(Split(line.K), Split(line.B)));
        if (it != lines2.end()) {
            it->second.push_back(static_cast<uint32_t>(index));
        }
        return true;
    });

    struct cShown {
        uint64_t Point;
        uint32_t Line2;
        uint8_t Which;
        long double Diff;
    };
    std::vector<cShown> shown;
    for (const cReport& report : reports) {
        const std::vector<uint32_t>& same2 = lines2[key_of(report.Line2)];
        for (size_t p = 0; p < points.size(); ++p) {
            if (group[p] != group[report.Point]) {
                continue;
            }
            for (uint32_t line2 : same2) {
                shown.push_back({p, line2, report.Which, report.Diff});
            }
        }
    }
    std::sort(shown.begin(), shown.end(), [](const cShown& a, const cShown& b) {
        return std::tie(a.Point, a.Line2, a.Which) < std::tie(b.Point, b.Line2, b.Which);
    });
    for (const cShown& s : shown) {
        Sink->Report(s.Diff);
    }
}

} // namespace search
