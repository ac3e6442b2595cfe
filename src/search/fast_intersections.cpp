// The fast engine's calls: the line-1 points of a call grouped and ordered, the probe and the
// sweep over them, the record published, and on the default question the reports replayed in
// the reference sweep's order.

#include "search/fast_intersections.h"

#include "core/compare_long_double.h"
#include "core/line.h"
#include "core/precision.h"
#include "platform/clock.h"
#include "search/call_board.h"
#include "search/fast_lines.h"
#include "search/pass_lines.h"
#include "search/shared_state.h"

#include <algorithm>
#include <bit>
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

// The hash of a line's K and B bits (a 64-bit finaliser over their words): its low bits pick
// the slot, its high half is the group's tag.
uint64_t Mix(uint64_t h)
{
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return h;
}

uint64_t Hash_Of(const cKey& key)
{
    const uint64_t k = key.K_Hi * 0x9E3779B97F4A7C15ull + key.K_Lo * 0xC2B2AE3D27D4EB4Full;
    const uint64_t b = key.B_Hi * 0x165667B19E3779F9ull + key.B_Lo * 0x27D4EB2F165667C5ull;
    return Mix(k ^ Mix(b));
}

// The order of the groups: by the binade of |K1| |B1| + |B1| (whose deviations are the largest),
// largest first, a counting pass's bucket. Its exponent bits are the binade; 0 and subnormal
// sizes share the last bucket.
constexpr size_t Order_Buckets = 2048;

uint16_t Order_Bucket(const cSplit& k, const cSplit& b)
{
    const double b_abs = std::fabs(b.Hi);
    const double size = std::fabs(k.Hi) * b_abs + b_abs;
    const uint64_t exponent = (std::bit_cast<uint64_t>(size) >> 52) & 0x7FF;
    return static_cast<uint16_t>(Order_Buckets - 1 - exponent);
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

cFast_Intersections::~cFast_Intersections()
{
    // A helper that joined a call which ended before it came may still be on its way out.
    Gate.Wait_All_Gone();
}

bool cFast_Intersections::Sweep(cPair_Sink& sink, std::span<const cLine_Point> points)
{
    Call_Points = cCall_Points(points);
    return With_Precision(Question.Precision,
                          [&]<class Real>(Real) { return Sweep_Of<Real>(sink); });
}

bool cFast_Intersections::Sweep_Pass(cPair_Sink& sink, long double x1)
{
    Call_Points = cCall_Points(Question.Grid, x1);
    return With_Precision(Question.Precision,
                          [&]<class Real>(Real) { return Sweep_Of<Real>(sink); });
}

template <class Real> bool cFast_Intersections::Sweep_Of(cPair_Sink& sink)
{
    // No lines 2: no pair, and (as in the reference) no look at the cancel flag either.
    if (static_cast<Real>(Begin) >= static_cast<Real>(End) || Call_Points.Size() == 0) {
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
    if (!fast_bounds::Units_As_Assumed<Real>()) {
        return sink.Sweep_Every_Pair(Call_Points.List());
    }
    if (!Open_Call<Real>(sink)) {
        return false;
    }
    cWalk& w = Own;
    uint64_t phase_start = Now_Ns();
    Order_Points<Real>();
    if (Analysing) {
        Gather_Members();
    }
    Stats_.Prepare_Ns += Lap(phase_start);
    // Ordering the points does not look at the flag: a cancel since the call began stops it here,
    // before its walks.
    w.Cancelled = Run.Cancelled();
    Probe<Real>(w);
    Stats_.Probe_Ns += Lap(phase_start);
    Walk_Call<Real>(w);
    Stats_.Add_Walk(w.Stats);
    ++Stats_.Calls;
    phase_start = Now_Ns();
    Publish_Call<Real>(w);
    Stats_.Publish_Ns += Lap(phase_start);
    Sink = nullptr;
    return !w.Cancelled;
}

template <class Real> bool cFast_Intersections::Open_Call(cPair_Sink& sink)
{
    // The analysis counts each candidate's copies while the tables are built.
    Tables = sink.Analysis();
    Analysing = Tables != nullptr;
    if (Built && Analysing && Copies.size() != K_Hi.size()) {
        Free_Tables();
        Built = false;
    }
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
    Sink = &sink;
    Top = &sink.Top();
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

template <class Real> void cFast_Intersections::Order_Points()
{
    // K1 and B1 of every point, as the reference pair step computes them; of identical lines 1
    // only the first is swept (the others repeat its deviations later in sweep order). A hash
    // of K1 and B1 finds each point's group; a counting pass then orders the groups by the
    // binade of their size, largest first (their deviations are the largest, so the record
    // rises early), in sweep order within a binade. The order among groups changes only the
    // work done, never the result, which sweep order settles.
    const size_t count = Call_Points.Size();
    size_t slots = 16;
    while (slots < 2 * count) {
        slots *= 2;
    }
    Group_Slots.assign(slots, 0);
    Point_Group.resize(count);
    Group_First.clear();
    Group_Tag.clear();
    Group_Bucket.clear();
    // The table is larger than the caches: each point's slot is fetched a few points ahead.
    constexpr size_t ahead = 16;
    cGroup_Query pending[ahead];
    size_t queued = 0;
    Call_Points.Visit_All<Real>([&](size_t p, cLine_Of<Real>& line) {
        line.Calc_K_B(false);
        cGroup_Query& query = pending[p % ahead];
        if (queued == ahead) {
            Point_Group[query.Point] = Group_Of<Real>(query);
        } else {
            ++queued;
        }
        query.K = Split(line.K);
        query.B = Split(line.B);
        query.Hash = Hash_Of(Key_Of(query.K, query.B));
        query.Point = static_cast<uint32_t>(p);
        __builtin_prefetch(Group_Slots.data() + (query.Hash & (Group_Slots.size() - 1)));
    });
    for (size_t i = count - queued; i < count; ++i) {
        Point_Group[i] = Group_Of<Real>(pending[i % ahead]);
    }
    const size_t groups = Group_First.size();
    std::vector<uint32_t> start(Order_Buckets + 1, 0);
    for (size_t g = 0; g < groups; ++g) {
        ++start[Group_Bucket[g] + 1];
    }
    for (size_t b = 1; b <= Order_Buckets; ++b) {
        start[b] += start[b - 1];
    }
    Point_Order.resize(groups);
    for (size_t g = 0; g < groups; ++g) {
        Point_Order[start[Group_Bucket[g]]++] = Group_First[g];
    }
}

template <class Real> uint32_t cFast_Intersections::Group_Of(const cGroup_Query& query)
{
    const cSplit& k = query.K;
    const cSplit& b = query.B;
    const uint32_t point = query.Point;
    const cKey key = Key_Of(k, b);
    const uint64_t hash = query.Hash;
    const uint32_t tag = static_cast<uint32_t>(hash >> 32);
    const size_t mask = Group_Slots.size() - 1;
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const uint32_t entry = Group_Slots[slot];
        if (entry == 0) {
            const uint32_t group = static_cast<uint32_t>(Group_First.size());
            Group_Slots[slot] = group + 1;
            Group_First.push_back(point);
            Group_Tag.push_back(tag);
            Group_Bucket.push_back(Order_Bucket(k, b));
            return group;
        }
        const uint32_t group = entry - 1;
        if (Group_Tag[group] != tag) {
            continue;
        }
        // The tag matched: one exact line, and bit-identical K1 and B1 (which the same first
        // point and side settle, else they are computed again).
        const cWhole_Line first = Call_Points.Whole_At(Group_First[group]);
        const cWhole_Line here = Call_Points.Whole_At(point);
        if (!Line_Identity(first, here)) {
            continue;
        }
        if (Same_Computed_Line(first, here)) {
            return group;
        }
        cLine_Of<Real> again(0, 0, 0, 0);
        again.Place(Call_Points.At(Group_First[group]));
        again.Calc_K_B(false);
        if (Key_Of(Split(again.K), Split(again.B)) == key) {
            return group;
        }
    }
}

template <class Real>
void cFast_Intersections::Line1_Of(uint32_t point, long double& k1, long double& b1) const
{
    cLine_Of<Real> line(0, 0, 0, 0);
    line.Place(Call_Points.At(point));
    line.Calc_K_B(false);
    k1 = line.K;
    b1 = line.B;
}

void cFast_Intersections::Gather_Members()
{
    // The points of each swept group, with the heat-map cells they fall in.
    const size_t count = Call_Points.Size();
    const size_t groups = Point_Order.size();
    // Each group's place in the sweep's order.
    std::vector<uint32_t> rank(groups);
    for (size_t i = 0; i < groups; ++i) {
        rank[Point_Group[Point_Order[i]]] = static_cast<uint32_t>(i);
    }
    Member_Start.assign(groups + 1, 0);
    for (size_t p = 0; p < count; ++p) {
        ++Member_Start[rank[Point_Group[p]] + 1];
    }
    for (size_t g = 0; g < groups; ++g) {
        Member_Start[g + 1] += Member_Start[g];
    }
    Member_Cell.resize(count);
    std::vector<uint32_t> next(Member_Start.begin(), Member_Start.end() - 1);
    const uint64_t step = Question.Grid.Step;
    for (size_t p = 0; p < count; ++p) {
        const cLine_Point point = Call_Points.At(p);
        Member_Cell[next[rank[Point_Group[p]]]++] =
            static_cast<uint32_t>(static_cast<uint64_t>(point.Y1) / step * Question.Grid.Values +
                                  static_cast<uint64_t>(point.X1) / step);
    }
}

template <class Real> void cFast_Intersections::Probe(cWalk& w)
{
    // A silent probe first: a sample of the points, each against the few blocks of lines 2 with
    // the largest bounds, raises the record to near its final value before the sweep proper, so
    // that the sweep can skip most pairs from its first point on. With the analysis on, the
    // largest groups of every heat-map cell are probed too, against the analysis's thresholds,
    // so that each cell starts from a deviation of its own.
    const std::vector<uint32_t>& order = Point_Order;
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
        long double k1 = 0;
        long double b1 = 0;
        Line1_Of<Real>(order[i], k1, b1);
        Walk<Real, true>(w, order[i], k1, b1);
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
        {
            std::lock_guard<std::mutex> lock(Gate.Mutex);
            Gate.Open_Locked();
        }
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
                // No helper takes part from here on. Once the owner has taken back what is
                // left of their pieces, each helper taking part is walking a few groups at most:
                // a short wait.
                Call.Gate.Close();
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

template <class Real> void cFast_Intersections::Publish_Call(cWalk& w)
{
    const cBest& best = w.Best;
    if (best.Point >= 0) {
        Sink->Set_Record({best.Value, Call_Points.At(static_cast<size_t>(best.Point)),
                          Line2_At<Real>(best.Line2), best.X12, best.Y12},
                         static_cast<uint8_t>(best.Which + 1));
    }
    if (Top_Many) {
        Complete_Top_Entries<Real>();
    }
    if (!w.Reports.empty()) {
        Show_Reports<Real>(w.Reports);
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
    const uint32_t point = Point_Order[group];
    if (Analysing) {
        Enter_Group(w, group);
    }
    long double k1 = 0;
    long double b1 = 0;
    Line1_Of<Real>(point, k1, b1);
    Walk<Real, false>(w, point, k1, b1);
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
            std::lock_guard<std::mutex> lock(Gate.Mutex);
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

uint64_t cFast_Intersections::Join()
{
    return Gate.Join();
}

void cFast_Intersections::Help(uint64_t ticket)
{
    if (!Gate.Admit(ticket)) {
        return;
    }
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
            std::lock_guard<std::mutex> lock(Gate.Mutex);
            Helper_Walks.push_back(&w);
        }
        // A thread whose units do not compute as the bounds assume takes no group.
        if (fast_bounds::Units_As_Assumed<Real>()) {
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
    std::lock_guard<std::mutex> lock(Gate.Mutex);
    Handed_Over.splice(Handed_Over.end(), state);
    if (error && !Helper_Error) {
        Helper_Error = error;
    }
    Gate.Leave_Locked();
}

void cFast_Intersections::Merge_Helpers(cWalk& w)
{
    std::lock_guard<std::mutex> lock(Gate.Mutex);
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

template <class Real> void cFast_Intersections::Show_Reports(const std::vector<cReport>& reports)
{
    const std::vector<uint32_t>& group = Point_Group;
    // Every pair identical to a reported one reports too: the points of the call in its group
    // of lines 1, times the lines 2 of the range that its candidate stands for (the same K2 and
    // B2 and the same exact line).
    auto key_of = [this](size_t c) { return Key_Of(Split(K_Of<Real>(c)), Split(B_Of<Real>(c))); };
    std::unordered_map<uint32_t, std::vector<uint32_t>> lines2;        // by candidate
    std::unordered_map<cKey, std::vector<uint32_t>, cKey_Hash> by_key; // the reported candidates
    for (const cReport& report : reports) {
        if (lines2.try_emplace(report.Line2).second) {
            by_key[key_of(report.Line2)].push_back(report.Line2);
        }
    }
    Visit_Range_Lines<Real>(Question.Grid, Begin, End, [&](uint64_t index, cLine_Of<Real>& line) {
        line.Calc_K_B(false);
        const auto it = by_key.find(Key_Of(Split(line.K), Split(line.B)));
        if (it == by_key.end()) {
            return true;
        }
        const uint32_t here = static_cast<uint32_t>(index);
        for (const uint32_t c : it->second) {
            if (Sweep_Index[c] == here ||
                Line_Identity(Whole_Line2(Sweep_Index[c]), Whole_Line2(here))) {
                lines2[c].push_back(here);
                break;
            }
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
        const std::vector<uint32_t>& same2 = lines2[report.Line2];
        for (size_t p = 0; p < Call_Points.Size(); ++p) {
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
