#include "search/fast_intersections.h"

#include "core/compare_long_double.h"
#include "core/line.h"
#include "platform/fpu.h"
#include "search/intersection.h"
#include "search/shared_state.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numeric>
#include <stdexcept>
#include <tuple>
#include <unordered_map>

namespace {

using fast_bounds::cLine1;

constexpr size_t Block_Size = 16;
constexpr size_t Fan_Out = 16;
constexpr size_t Slab_Size = Block_Size * Fan_Out; // one level-1 box
// Units of work between two looks at Cancel_Flag (a box or pair bound is one unit, about 5 ns).
constexpr uint64_t Poll_Interval = 1u << 17;
// Points probed before a sweep (see Sweep).
constexpr size_t Probe_Points = 2048;

// Walks the lines 2 of one X1 pass (at x1) exactly as the reference pair step does (X nudge
// included), handing each line in sweep order to `visit(index, line)`, indexes from `index`.
// False when `visit` stopped it.
template <class Visit>
bool Visit_Pass_Lines(long double x1, uint32_t discrete, uint64_t& index, Visit&& visit)
{
    const long double step = static_cast<long double>(discrete);
    cLine line(x1, 0.0L, 0.0L, 0.0L);
    for (line.Y1 = 0.0L; line.Y1 < Grid_Bound; line.Y1 = line.Y1 + step)
        for (line.X2 = 0.0L; line.X2 < Grid_Bound; line.X2 = line.X2 + step)
            for (line.Y2 = 0.0L; line.Y2 < Grid_Bound; line.Y2 = line.Y2 + step) {
                if (Compare_Long_Double(line.X1, line.X2, false) < 0)
                    line.X2 = line.X2 + 1.0L;
                if (!visit(index, line))
                    return false;
                ++index;
            }
    return true;
}

// The same over every X1 pass of [begin, end).
template <class Visit>
void Visit_Range_Lines(uint32_t begin, uint32_t end, uint32_t discrete, Visit&& visit)
{
    const long double step = static_cast<long double>(discrete);
    const long double bound = static_cast<long double>(end);
    uint64_t index = 0;
    for (long double x1 = static_cast<long double>(begin); x1 < bound; x1 = x1 + step)
        if (!Visit_Pass_Lines(x1, discrete, index, visit))
            return;
}

// An extended value as the exact sum hi + lo of two doubles (hi the nearest double; lo holds the
// remaining 11 bits). A zero keeps its sign: lo is then the same zero.
struct cSplit {
    double Hi;
    double Lo;
};

cSplit Split(long double value)
{
    const double hi = static_cast<double>(value);
    if (hi == 0.0)
        return {hi, hi};
    return {hi, static_cast<double>(value - static_cast<long double>(hi))};
}

inline long double Join(double hi, double lo)
{
    const long double high = hi;
    return high + static_cast<long double>(lo);
}

// Bit patterns of a K, B pair, for identity (so that -0 and +0 differ).
struct cKey {
    uint64_t K_Hi, K_Lo, B_Hi, B_Lo;
    bool operator==(const cKey&) const = default;
};

cKey Key_Of(const cSplit& k, const cSplit& b)
{
    return {std::bit_cast<uint64_t>(k.Hi), std::bit_cast<uint64_t>(k.Lo),
            std::bit_cast<uint64_t>(b.Hi), std::bit_cast<uint64_t>(b.Lo)};
}

struct cKey_Hash {
    size_t operator()(const cKey& key) const
    {
        uint64_t h = key.K_Hi * 0x9E3779B97F4A7C15ull;
        h ^= key.K_Lo + 0x7F4A7C159E3779B9ull + (h << 6) + (h >> 2);
        h ^= key.B_Hi * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
        h ^= key.B_Lo + (h << 6) + (h >> 2);
        return static_cast<size_t>(h);
    }
};

// A double's bits as an unsigned number whose order is the value order, -0 before +0.
inline uint64_t Order_Key(double value)
{
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    return (bits >> 63) != 0 ? ~bits : bits | (uint64_t{1} << 63);
}

inline double From_Order_Key(uint64_t key)
{
    return std::bit_cast<double>((key >> 63) != 0 ? key & ~(uint64_t{1} << 63) : ~key);
}

// A kept line 2 while the tables are built: K and B as ordered keys of their two doubles.
struct cRaw_Line {
    uint64_t K_Hi, K_Lo, B_Hi, B_Lo;
    uint32_t Index;
    uint8_t Exact;
};

// By K, then B (identical bit patterns adjacent), then sweep order.
bool Raw_Less(const cRaw_Line& a, const cRaw_Line& b)
{
    return std::tie(a.K_Hi, a.K_Lo, a.B_Hi, a.B_Lo, a.Index) <
           std::tie(b.K_Hi, b.K_Lo, b.B_Hi, b.B_Lo, b.Index);
}

bool Same_Line(const cRaw_Line& a, const cRaw_Line& b)
{
    return a.K_Hi == b.K_Hi && a.K_Lo == b.K_Lo && a.B_Hi == b.B_Hi && a.B_Lo == b.B_Lo;
}

// Units of table building between two looks at Cancel_Flag (a line is one unit, a few ns).
constexpr uint64_t Build_Poll_Interval = 1u << 16;

// The smallest extended value above the tolerance: a deviation reaches it exactly when it is over
// the tolerance.
constexpr long double Tolerance_Above = 0.5L + 0x1p-64L;

// The largest double not above `value`, for a record to beat.
double Double_Below(long double value)
{
    double d = static_cast<double>(value);
    if (static_cast<long double>(d) > value)
        d = std::nextafter(d, -INFINITY);
    return d;
}

} // namespace

// The worst event of the call so far: an event is (deviation, point, line 2, X or Y); a later
// event replaces it when strictly greater, or equal and earlier in sweep order. `Point` = -1
// stands for the record that the worker held before the call, which every event of the call
// follows in sweep order.
struct cFast_Intersections::cBest {
    long double Value = 0.0L;
    int64_t Point = -1;
    uint32_t Line2 = 0; // sweep index of line 2
    uint8_t Which = 0;
    long double X12 = 0.0L;
    long double Y12 = 0.0L;

    bool Beaten_By(long double value, uint64_t point, uint32_t line2, uint8_t which) const
    {
        if (value > Value)
            return true;
        if (value < Value || Point < 0)
            return false;
        return std::tie(point, line2, which) <
               std::tuple<uint64_t, uint32_t, uint8_t>(static_cast<uint64_t>(Point), Line2, Which);
    }
};

cFast_Intersections::cFast_Intersections(uint32_t begin, uint32_t end, uint32_t discrete)
    : Begin(begin), End(end), Discrete(discrete)
{
}

cFast_Intersections::~cFast_Intersections() = default;

size_t cFast_Intersections::Memory_Bytes() const
{
    size_t bytes =
        (K_Hi.capacity() + K_Lo.capacity() + B_Hi.capacity() + B_Lo.capacity() + Q.capacity()) *
            sizeof(double) +
        Sweep_Index.capacity() * sizeof(uint32_t) + Exact.capacity();
    for (const cLevel& level : Levels)
        bytes += 6 * level.K_Low.capacity() * sizeof(double) + level.Exact.capacity();
    return bytes;
}

bool cFast_Intersections::Build()
{
    uint64_t steps = 0;
    // Building the tables of a whole axis takes seconds: it looks at the cancel flag as often
    // as the sweep does.
    auto cancelled = [&steps] {
        if (++steps % Build_Poll_Interval != 0)
            return false;
        return Cancel_Flag.load(std::memory_order_relaxed) != 0;
    };

    std::vector<cRaw_Line> raw;
    if (Discrete > 0) {
        // About half the lines pass the slope test against zero.
        const double per_axis = std::ceil(static_cast<double>(Grid_Bound) / Discrete);
        const double x1_values = std::ceil(static_cast<double>(End - Begin) / Discrete);
        raw.reserve(static_cast<size_t>(0.55 * x1_values * per_axis * per_axis * per_axis));
    }
    uint64_t lines = 0;
    bool stopped = false;
    Pass_X1.clear();
    Pass_First.clear();
    Visit_Range_Lines(Begin, End, Discrete, [&](uint64_t index, cLine& line) {
        if (index > UINT32_MAX)
            throw std::length_error("too many lines 2 in one range");
        if (Pass_X1.empty() || line.X1 != Pass_X1.back()) {
            Pass_X1.push_back(line.X1);
            Pass_First.push_back(index);
        }
        if (cancelled()) {
            stopped = true;
            return false;
        }
        line.Calc_K_B(false);
        ++lines;
        // The slope test against zero depends on line 2 alone: a line that fails it is skipped
        // whatever line 1 is.
        const long double zero = 0.0L;
        if (Compare_Long_Double(line.K, zero, false) < 0)
            return true;
        const cSplit k = Split(line.K);
        const cSplit b = Split(line.B);
        raw.push_back({Order_Key(k.Hi), Order_Key(k.Lo), Order_Key(b.Hi), Order_Key(b.Lo),
                       static_cast<uint32_t>(index),
                       static_cast<uint8_t>(fast_bounds::Is_Exact(line.K, line.B))});
        return true;
    });
    if (stopped)
        return false;

    // Sorted by K in buckets of about a thousand lines (bounds from a sample of the slopes),
    // each bucket on its own, so that the cancel flag is seen between them. Identical lines have
    // the same K and meet in one bucket.
    std::vector<uint64_t> bounds;
    {
        const size_t buckets = std::max<size_t>(1, raw.size() / 1024);
        std::vector<uint64_t> sample;
        const size_t stride = std::max<size_t>(1, raw.size() / (buckets * 8));
        for (size_t i = 0; i < raw.size(); i += stride)
            sample.push_back(raw[i].K_Hi);
        std::sort(sample.begin(), sample.end());
        for (size_t i = 8; i < sample.size(); i += 8)
            if (bounds.empty() || sample[i] != bounds.back())
                bounds.push_back(sample[i]);
    }
    std::vector<uint32_t> bucket_of(raw.size());
    std::vector<size_t> start(bounds.size() + 2, 0);
    for (size_t i = 0; i < raw.size(); ++i) {
        if (cancelled())
            return false;
        bucket_of[i] = static_cast<uint32_t>(
            std::upper_bound(bounds.begin(), bounds.end(), raw[i].K_Hi) - bounds.begin());
        ++start[bucket_of[i] + 1];
    }
    for (size_t b = 1; b < start.size(); ++b)
        start[b] += start[b - 1];
    std::vector<cRaw_Line> sorted(raw.size());
    {
        std::vector<size_t> next(start.begin(), start.end() - 1);
        for (size_t i = 0; i < raw.size(); ++i) {
            if (cancelled())
                return false;
            sorted[next[bucket_of[i]]++] = raw[i];
        }
    }
    std::vector<cRaw_Line>().swap(raw);
    std::vector<uint32_t>().swap(bucket_of);
    for (size_t b = 0; b + 1 < start.size(); ++b) {
        std::sort(sorted.begin() + static_cast<std::ptrdiff_t>(start[b]),
                  sorted.begin() + static_cast<std::ptrdiff_t>(start[b + 1]), Raw_Less);
        steps += start[b + 1] - start[b];
        if (Cancel_Flag.load(std::memory_order_relaxed) != 0)
            return false;
    }
    // Of identical lines keep the first in sweep order (the sort put it first).
    size_t kept = 0;
    for (size_t i = 0; i < sorted.size(); ++i) {
        if (cancelled())
            return false;
        if (kept == 0 || !Same_Line(sorted[kept - 1], sorted[i]))
            sorted[kept++] = sorted[i];
    }
    sorted.resize(kept);
    // Slabs of neighbouring slopes, each ordered by intercept, so that a block has a narrow slope
    // range and a narrow intercept range.
    for (size_t slab = 0; slab < sorted.size(); slab += Slab_Size) {
        const auto first = sorted.begin() + static_cast<std::ptrdiff_t>(slab);
        const auto last =
            sorted.begin() + static_cast<std::ptrdiff_t>(std::min(slab + Slab_Size, sorted.size()));
        std::sort(first, last, [](const cRaw_Line& a, const cRaw_Line& b) {
            return std::tie(a.B_Hi, a.B_Lo) < std::tie(b.B_Hi, b.B_Lo);
        });
        if (slab / Slab_Size % 256 == 255 && Cancel_Flag.load(std::memory_order_relaxed) != 0)
            return false;
    }

    const size_t n = sorted.size();
    K_Hi.resize(n);
    K_Lo.resize(n);
    B_Hi.resize(n);
    B_Lo.resize(n);
    Q.resize(n);
    Sweep_Index.resize(n);
    Exact.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const cRaw_Line& line = sorted[i];
        Exact[i] = line.Exact;
        K_Hi[i] = From_Order_Key(line.K_Hi);
        K_Lo[i] = From_Order_Key(line.K_Lo);
        B_Hi[i] = From_Order_Key(line.B_Hi);
        B_Lo[i] = From_Order_Key(line.B_Lo);
        Q[i] = B_Hi[i] / K_Hi[i];
        Sweep_Index[i] = line.Index;
    }
    std::vector<cRaw_Line>().swap(sorted);
    Stats_.Lines = lines;
    Stats_.Candidates = n;

    Levels.clear();
    if (n == 0)
        return true;
    cLevel blocks;
    for (size_t first = 0; first < n; first += Block_Size) {
        const size_t last = std::min(first + Block_Size, n);
        double kl = K_Hi[first], kh = kl, bl = B_Hi[first], bh = bl, ql = Q[first], qh = ql;
        uint8_t exact = Exact[first];
        for (size_t i = first + 1; i < last; ++i) {
            exact &= Exact[i];
            kl = std::min(kl, K_Hi[i]);
            kh = std::max(kh, K_Hi[i]);
            bl = std::min(bl, B_Hi[i]);
            bh = std::max(bh, B_Hi[i]);
            ql = std::min(ql, Q[i]);
            qh = std::max(qh, Q[i]);
        }
        blocks.K_Low.push_back(kl);
        blocks.K_High.push_back(kh);
        blocks.B_Low.push_back(bl);
        blocks.B_High.push_back(bh);
        blocks.Q_Low.push_back(ql);
        blocks.Q_High.push_back(qh);
        blocks.Exact.push_back(exact);
    }
    Levels.push_back(std::move(blocks));
    while (Levels.back().Size() > Fan_Out) {
        cLevel level;
        Build_Level(Levels.back(), level);
        Levels.push_back(std::move(level));
    }
    return true;
}

void cFast_Intersections::Build_Level(const cLevel& below, cLevel& level)
{
    for (size_t first = 0; first < below.Size(); first += Fan_Out) {
        const size_t last = std::min(first + Fan_Out, below.Size());
        double kl = below.K_Low[first], kh = below.K_High[first];
        double bl = below.B_Low[first], bh = below.B_High[first];
        double ql = below.Q_Low[first], qh = below.Q_High[first];
        uint8_t exact = below.Exact[first];
        for (size_t i = first + 1; i < last; ++i) {
            exact &= below.Exact[i];
            kl = std::min(kl, below.K_Low[i]);
            kh = std::max(kh, below.K_High[i]);
            bl = std::min(bl, below.B_Low[i]);
            bh = std::max(bh, below.B_High[i]);
            ql = std::min(ql, below.Q_Low[i]);
            qh = std::max(qh, below.Q_High[i]);
        }
        level.K_Low.push_back(kl);
        level.K_High.push_back(kh);
        level.B_Low.push_back(bl);
        level.B_High.push_back(bh);
        level.Q_Low.push_back(ql);
        level.Q_High.push_back(qh);
        level.Exact.push_back(exact);
    }
}

bool cFast_Intersections::Sweep(cThread_Deviation_Lines& worker,
                                std::span<const cLine_Point> points)
{
    // No lines 2: no pair, and (as in the reference) no look at the cancel flag either.
    if (static_cast<long double>(Begin) >= static_cast<long double>(End) || points.empty())
        return true;
    // A cancel already requested stops the call before it does anything, as at the head of the
    // reference's first line-2 pass.
    if (Cancel_Flag.load(std::memory_order_relaxed) != 0)
        return false;
    // The bounds hold for a 64-bit significand rounded to nearest. Under any other mode (which
    // the worker reports at its start) every pair is evaluated, by the reference pair step.
    if (!platform::Fpu_Is_Extended_Nearest()) {
        return worker.Sweep_Intersections_Reference(points);
    }
    if (!Built) {
        if (!Build()) {
            // Cancelled while the tables were built: nothing examined, the next call builds anew.
            std::vector<double>().swap(K_Hi);
            std::vector<double>().swap(K_Lo);
            std::vector<double>().swap(B_Hi);
            std::vector<double>().swap(B_Lo);
            std::vector<double>().swap(Q);
            std::vector<uint32_t>().swap(Sweep_Index);
            std::vector<uint8_t>().swap(Exact);
            std::vector<cLevel>().swap(Levels);
            return false;
        }
        Built = true;
    }
    Worker = &worker;
    Reports.clear();
    Cancelled = false;
    Work = 0;
    Next_Poll = Poll_Interval;
    worker.Percent_Inner.store(0, std::memory_order_relaxed);

    // K1 and B1 of every point, as the reference pair step computes them; of identical lines 1
    // only the first is swept (the others repeat its deviations later in sweep order).
    const size_t count = points.size();
    std::vector<long double>& k1 = Point_K;
    std::vector<long double>& b1 = Point_B;
    std::vector<uint32_t>& group = Point_Group; // the first point with the same K1 and B1
    std::vector<uint32_t>& order = Point_Order;
    k1.resize(count);
    b1.resize(count);
    group.resize(count);
    order.clear();
    {
        struct cPoint_Key {
            uint64_t K_Hi, K_Lo, B_Hi, B_Lo;
            uint32_t Point;
        };
        std::vector<cPoint_Key> keys(count);
        cLine line(0.0L, 0.0L, 0.0L, 0.0L);
        for (size_t p = 0; p < count; ++p) {
            line.X1 = points[p].X1;
            line.Y1 = points[p].Y1;
            line.X2 = points[p].X2;
            line.Y2 = points[p].Y2;
            line.Calc_K_B(false);
            k1[p] = line.K;
            b1[p] = line.B;
            const cSplit k = Split(line.K);
            const cSplit b = Split(line.B);
            keys[p] = {Order_Key(k.Hi), Order_Key(k.Lo), Order_Key(b.Hi), Order_Key(b.Lo),
                       static_cast<uint32_t>(p)};
        }
        std::sort(keys.begin(), keys.end(), [](const cPoint_Key& a, const cPoint_Key& b) {
            return std::tie(a.K_Hi, a.K_Lo, a.B_Hi, a.B_Lo, a.Point) <
                   std::tie(b.K_Hi, b.K_Lo, b.B_Hi, b.B_Lo, b.Point);
        });
        for (size_t i = 0; i < count; ++i) {
            const cPoint_Key& key = keys[i];
            const bool first = i == 0 || key.K_Hi != keys[i - 1].K_Hi ||
                               key.K_Lo != keys[i - 1].K_Lo || key.B_Hi != keys[i - 1].B_Hi ||
                               key.B_Lo != keys[i - 1].B_Lo;
            if (first)
                order.push_back(key.Point);
            group[key.Point] = order.back();
        }
    }
    // Largest first: their deviations are the largest, so the record rises early (ties in
    // sweep order, so that the work done does not depend on the sort).
    {
        std::vector<std::pair<double, uint32_t>> by_size(order.size());
        for (size_t i = 0; i < order.size(); ++i) {
            const uint32_t p = order[i];
            const double k = std::fabs(static_cast<double>(k1[p]));
            const double b = std::fabs(static_cast<double>(b1[p]));
            by_size[i] = {-(k * b + b), p};
        }
        std::sort(by_size.begin(), by_size.end());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = by_size[i].second;
    }

    cBest best;
    best.Value = worker.Deviation_Max;
    Points_Total = order.size();
    Points_Done = 0;
    // A silent probe first: a sample of the points, each against the few blocks of lines 2 with
    // the largest bounds, raises the record to near its final value before the sweep proper, so
    // that the sweep can skip most pairs from its first point on.
    Silent = true;
    const size_t probe_stride = std::max<size_t>(1, order.size() / Probe_Points);
    for (size_t i = 0; i < order.size() && !Cancelled; i += probe_stride)
        Probe_Point(order[i], k1[order[i]], b1[order[i]], best);
    Silent = false;
    for (uint32_t p : order) {
        if (Cancelled)
            break;
        Sweep_Point(p, k1[p], b1[p], best);
        if (Cancelled)
            break;
        ++Points_Done;
        ++Stats_.Points;
    }

    if (best.Point >= 0) {
        const cLine_Point& line1 = points[static_cast<size_t>(best.Point)];
        const cLine_Point line2 = Line2_At(best.Line2);
        worker.Deviation_Max = best.Value;
        worker.X1_Line1 = line1.X1;
        worker.Y1_Line1 = line1.Y1;
        worker.X2_Line1 = line1.X2;
        worker.Y2_Line1 = line1.Y2;
        worker.X1_Line2 = line2.X1;
        worker.Y1_Line2 = line2.Y1;
        worker.X2_Line2 = line2.X2;
        worker.Y2_Line2 = line2.Y2;
        worker.X12 = best.X12;
        worker.Y12 = best.Y12;
    }
    if (!Reports.empty())
        Show_Reports(points, group);
    Worker = nullptr;
    return !Cancelled;
}

void cFast_Intersections::Sweep_Point(uint64_t point, long double k1, long double b1, cBest& best)
{
    if (Levels.empty())
        return;
    const cLine1 line1 = fast_bounds::Make_Line1(k1, b1);
    Limit = std::min(Double_Below(best.Value), 0.5);

    struct cEntry {
        uint32_t Level;
        uint32_t Box;
    };
    cEntry stack[Fan_Out * 32]; // 16 per level at most
    size_t top = 0;
    const uint32_t top_level = static_cast<uint32_t>(Levels.size() - 1);
    auto push_children = [&](uint32_t level, size_t first, size_t last) {
        const cLevel& boxes = Levels[level];
        for (size_t i = last; i-- > first;) {
            if (fast_bounds::Inside_Slope_Test(line1, boxes.K_Low[i], boxes.K_High[i]))
                continue;
            const double gap = fast_bounds::Slope_Gap(line1, boxes.K_Low[i], boxes.K_High[i]);
            const double numerator =
                fast_bounds::Box_Numerator(line1, boxes.K_Low[i], boxes.K_High[i], boxes.B_Low[i],
                                           boxes.B_High[i], boxes.Q_Low[i], boxes.Q_High[i],
                                           fast_bounds::Coefficients(line1, boxes.Exact[i] != 0));
            if (fast_bounds::Below(numerator, gap, Limit))
                continue;
            // The sharper bound, worth its cost only near the limit.
            if (fast_bounds::Below(numerator, gap, 3.0 * Limit) &&
                fast_bounds::Box_Sharp_Bound(line1, boxes.K_Low[i], boxes.K_High[i], boxes.B_Low[i],
                                             boxes.B_High[i]) < Limit)
                continue;
            stack[top++] = {level, static_cast<uint32_t>(i)};
        }
        Stats_.Box_Checks += last - first;
        Work += last - first;
    };
    push_children(top_level, 0, Levels[top_level].Size());
    while (top > 0) {
        const cEntry entry = stack[--top];
        if (entry.Level == 0) {
            Evaluate_Block(point, k1, b1, line1, entry.Box, best);
        } else {
            const size_t below = Levels[entry.Level - 1].Size();
            const size_t first = static_cast<size_t>(entry.Box) * Fan_Out;
            push_children(entry.Level - 1, first, std::min(first + Fan_Out, below));
        }
        if (Work >= Next_Poll) {
            Poll();
            if (Cancelled)
                return;
        }
    }
}

void cFast_Intersections::Probe_Point(uint64_t point, long double k1, long double b1, cBest& best)
{
    if (Levels.empty())
        return;
    const cLine1 line1 = fast_bounds::Make_Line1(k1, b1);
    Limit = std::min(Double_Below(best.Value), 0.5);
    // Best first: the box of largest bound is opened until a few blocks have been evaluated.
    struct cEntry {
        double Bound;
        uint32_t Level;
        uint32_t Box;
        bool operator<(const cEntry& other) const { return Bound < other.Bound; }
    };
    constexpr size_t opened_most = 8;
    constexpr size_t blocks_most = 2;
    cEntry heap[Fan_Out * (opened_most + 1) + Fan_Out];
    size_t size = 0;
    auto push_children = [&](uint32_t level, size_t first, size_t last) {
        const cLevel& boxes = Levels[level];
        for (size_t i = first; i < last; ++i) {
            if (fast_bounds::Inside_Slope_Test(line1, boxes.K_Low[i], boxes.K_High[i]))
                continue;
            const double bound = fast_bounds::Bound(
                fast_bounds::Box_Numerator(line1, boxes.K_Low[i], boxes.K_High[i], boxes.B_Low[i],
                                           boxes.B_High[i], boxes.Q_Low[i], boxes.Q_High[i],
                                           fast_bounds::Coefficients(line1, boxes.Exact[i] != 0)),
                fast_bounds::Slope_Gap(line1, boxes.K_Low[i], boxes.K_High[i]));
            heap[size++] = {bound, level, static_cast<uint32_t>(i)};
            std::push_heap(heap, heap + size);
        }
        Work += last - first;
    };
    const uint32_t top_level = static_cast<uint32_t>(Levels.size() - 1);
    push_children(top_level, 0, Levels[top_level].Size());
    size_t opened = 0;
    size_t blocks = 0;
    while (size > 0 && opened < opened_most && blocks < blocks_most) {
        std::pop_heap(heap, heap + size);
        const cEntry entry = heap[--size];
        if (entry.Level == 0) {
            Evaluate_Block(point, k1, b1, line1, entry.Box, best);
            ++blocks;
            continue;
        }
        ++opened;
        const size_t below = Levels[entry.Level - 1].Size();
        const size_t first = static_cast<size_t>(entry.Box) * Fan_Out;
        push_children(entry.Level - 1, first, std::min(first + Fan_Out, below));
    }
    if (Work >= Next_Poll)
        Poll();
}

void cFast_Intersections::Evaluate_Block(uint64_t point, long double k1, long double b1,
                                         const cLine1& l, size_t block, cBest& best)
{
    const size_t first = block * Block_Size;
    const size_t count = std::min(first + Block_Size, K_Hi.size()) - first;
    Stats_.Pair_Checks += count;
    Work += count;
    // Every pair's bound at once (vector arithmetic), then the few that can reach the limit.
    const double* k2s = K_Hi.data() + first;
    const double* b2s = B_Hi.data() + first;
    const double* q2s = Q.data() + first;
    const uint8_t* exact2 = Exact.data() + first;
    const double exact1 = l.Exact ? 1.0 : 0.0;
    const double limit = Limit;
    double slack[Block_Size]; // > 0: no deviation of the pair reaches the limit
    for (size_t i = 0; i < count; ++i) {
        const fast_bounds::cPair_Check check = fast_bounds::Pair_Numerator(
            l, k2s[i], b2s[i], q2s[i], exact1 * static_cast<double>(exact2[i]));
        slack[i] = limit * check.Gap - fast_bounds::Ulp_Factor * check.Numerator;
    }
    bool any = false;
    for (size_t i = 0; i < count; ++i)
        any = any || slack[i] <= 0.0;
    if (!any)
        return;
    // The sharper bound of every pair, two at a time (a last odd one is paired with itself).
    double sharp[Block_Size]; // > 0: the sharper bound is below the limit
    for (size_t i = 0; i < count; i += 2) {
        const size_t j = i + 1 < count ? i + 1 : i;
        const fast_bounds::cV2 bounds = fast_bounds::Pair_Bound_2(
            l, fast_bounds::cV2{k2s[i], k2s[j]}, fast_bounds::cV2{b2s[i], b2s[j]});
        sharp[i] = limit - bounds[0];
        sharp[j] = limit - bounds[1];
    }
    // An event needs a deviation at least the record's (equal ones may be earlier in sweep
    // order) or over the tolerance.
    long double gate = std::min(best.Value, Tolerance_Above);
    for (size_t i = 0; i < count; ++i) {
        if (slack[i] > 0.0 || sharp[i] > 0.0)
            continue;
        const size_t c = first + i;
        ++Stats_.Pair_Evaluations;
        Work += 4;
        const long double k2 = Join(K_Hi[c], K_Lo[c]);
        // The slope test of line 1 against line 2 (that against zero held when the line was
        // kept).
        if (Compare_Long_Double(k1, k2, false) < 0)
            continue;
        const long double b2 = Join(B_Hi[c], B_Lo[c]);
        const cIntersection at = Intersect(k1, b1, k2, b2);
        const long double deviation_x = __builtin_fabsl(at.Xa - at.Xb);
        const long double deviation_y = __builtin_fabsl(at.Ya - at.Yb);
        if (deviation_x < gate && deviation_y < gate) [[likely]]
            continue;
        Record_Event(point, c, at, deviation_x, deviation_y, best);
        gate = std::min(best.Value, Tolerance_Above);
    }
}

void cFast_Intersections::Record_Event(uint64_t point, size_t candidate, const cIntersection& at,
                                       long double deviation_x, long double deviation_y,
                                       cBest& best)
{
    const uint32_t line2 = Sweep_Index[candidate];
    // Over the tolerance: the reference shows a box and records the marker; the box is shown
    // at the end of the call, in sweep order.
    if (deviation_x > Tolerance) {
        if (!Silent)
            Reports.push_back({point, static_cast<uint32_t>(candidate), 0, deviation_x});
        deviation_x = Over_Tolerance_Marker;
    }
    if (deviation_y > Tolerance) {
        if (!Silent)
            Reports.push_back({point, static_cast<uint32_t>(candidate), 1, deviation_y});
        deviation_y = Over_Tolerance_Marker;
    }
    bool raised = false;
    if (best.Beaten_By(deviation_x, point, line2, 0)) {
        best = {deviation_x, static_cast<int64_t>(point), line2, 0, at.Xa, at.Ya};
        raised = true;
    }
    if (best.Beaten_By(deviation_y, point, line2, 1)) {
        best = {deviation_y, static_cast<int64_t>(point), line2, 1, at.Xb, at.Yb};
        raised = true;
    }
    if (raised)
        Limit = std::min(Double_Below(best.Value), 0.5);
}

void cFast_Intersections::Poll()
{
    Next_Poll = Work + Poll_Interval;
    if (Cancel_Flag.load(std::memory_order_relaxed) != 0) {
        Cancelled = true;
        return;
    }
    const uint64_t percent = Points_Total == 0 ? 0 : Points_Done * 100 / Points_Total;
    Worker->Percent_Inner.store(static_cast<uint32_t>(std::min<uint64_t>(percent, 99)),
                                std::memory_order_relaxed);
}

cLine_Point cFast_Intersections::Line2_At(uint32_t index) const
{
    // The X1 pass that holds the line, then the line within it.
    const size_t pass = static_cast<size_t>(
        std::upper_bound(Pass_First.begin(), Pass_First.end(), uint64_t{index}) -
        Pass_First.begin() - 1);
    cLine_Point at{};
    uint64_t i = Pass_First[pass];
    Visit_Pass_Lines(Pass_X1[pass], Discrete, i, [&](uint64_t j, const cLine& line) {
        if (j < index)
            return true;
        at = {line.X1, line.Y1, line.X2, line.Y2};
        return false;
    });
    return at;
}

void cFast_Intersections::Show_Reports(std::span<const cLine_Point> points,
                                       const std::vector<uint32_t>& group)
{
    // Every pair identical to a reported one reports too: the points of the call with the same
    // K1 and B1, times the lines 2 of the range with the same K2 and B2.
    std::unordered_map<cKey, std::vector<uint32_t>, cKey_Hash> lines2;
    for (const cReport& report : Reports) {
        const size_t c = report.Line2;
        lines2.try_emplace(Key_Of({K_Hi[c], K_Lo[c]}, {B_Hi[c], B_Lo[c]}));
    }
    Visit_Range_Lines(Begin, End, Discrete, [&](uint64_t index, cLine& line) {
        line.Calc_K_B(false);
        const auto it = lines2.find(Key_Of(Split(line.K), Split(line.B)));
        if (it != lines2.end())
            it->second.push_back(static_cast<uint32_t>(index));
        return true;
    });

    struct cShown {
        uint64_t Point;
        uint32_t Line2;
        uint8_t Which;
        long double Diff;
    };
    std::vector<cShown> shown;
    for (const cReport& report : Reports) {
        const size_t c = report.Line2;
        const std::vector<uint32_t>& same2 = lines2[Key_Of({K_Hi[c], K_Lo[c]}, {B_Hi[c], B_Lo[c]})];
        for (size_t p = 0; p < points.size(); ++p) {
            if (group[p] != group[report.Point])
                continue;
            for (uint32_t line2 : same2)
                shown.push_back({p, line2, report.Which, report.Diff});
        }
    }
    std::sort(shown.begin(), shown.end(), [](const cShown& a, const cShown& b) {
        return std::tie(a.Point, a.Line2, a.Which) < std::tie(b.Point, b.Line2, b.Which);
    });
    for (const cShown& s : shown)
        Report_Over_Tolerance(s.Diff);
    Reports.clear();
}
