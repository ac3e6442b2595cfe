// The fast engine's tables: the kept lines 2 of the range, sorted into slabs and blocks, and the
// tree of boxes over them.

#include "search/fast_intersections.h"
#include "search/fast_lines.h"
#include "search/shared_state.h"
#include "search/slope_table.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <stdexcept>
#include <tuple>

namespace search {
using namespace core;

using namespace fast_lines;

namespace {

// By K, then B (identical bit patterns adjacent), then sweep order.
template <class Real>
[[gnu::always_inline]] inline bool Raw_Less(const cRaw_Line<Real>& a, const cRaw_Line<Real>& b)
{
    return std::tie(a.K_Hi, a.K_Lo, a.B_Hi, a.B_Lo, a.Index) <
           std::tie(b.K_Hi, b.K_Lo, b.B_Hi, b.B_Lo, b.Index);
}

template <class Real> bool Same_Line(const cRaw_Line<Real>& a, const cRaw_Line<Real>& b)
{
    return a.K_Hi == b.K_Hi && a.K_Lo == b.K_Lo && a.B_Hi == b.B_Hi && a.B_Lo == b.B_Lo;
}

// The buckets of the counting pass by slope: the top 20 bits of K's order key (its hi part's:
// the sign, the exponent and 8 bits of the significand), over the slopes a kept line can have
// (0.5 < |K| < 2^31 + 2), without the empty range between -0.5 and 0.5. Monotone in K: a
// bucket's lines all lie below the next bucket's, and identical K share one.
struct cSlope_Buckets {
    static constexpr int Shift = 44;
    static constexpr uint64_t Neg_Low = Order_Key(-0x1p32) >> Shift;
    static constexpr uint64_t Neg_High = Order_Key(-0.5) >> Shift;
    static constexpr uint64_t Pos_Low = Order_Key(0.5) >> Shift;
    static constexpr uint64_t Pos_High = Order_Key(0x1p32) >> Shift;
    static constexpr size_t Negative = Neg_High - Neg_Low + 1;
    static constexpr size_t Count = Negative + (Pos_High - Pos_Low + 1);

    static uint32_t Of(double k_hi)
    {
        const uint64_t top = Order_Key(k_hi) >> Shift;
        if (top <= Neg_High) {
            return static_cast<uint32_t>(std::max(top, Neg_Low) - Neg_Low);
        }
        return static_cast<uint32_t>(Negative +
                                     (std::min(std::max(top, Pos_Low), Pos_High) - Pos_Low));
    }
};

// The number of X1 values of [begin, end) on the grid.
uint64_t X1_Values(const cGrid& grid, uint32_t begin, uint32_t end)
{
    if (end <= begin || grid.Step == 0) {
        return 0;
    }
    return (uint64_t{end} - begin + grid.Step - 1) / grid.Step;
}

} // namespace

uint64_t fast_lines::Count_Kept_Lines(const cGrid& grid, uint32_t begin, uint32_t end)
{
    const uint64_t n = grid.Values;
    const uint64_t step = grid.Step;
    const uint64_t values = X1_Values(grid, begin, end);
    uint64_t kept = 0;
    for (uint64_t v = 0; v < values; ++v) {
        const uint64_t x1 = begin + v * step;
        for (uint64_t j = 0; j < n; ++j) {
            // X2 as the nudge leaves it: the grid value, plus 1 from X1 upward when X1 is a grid
            // value (the partition's X1 always are).
            const bool nudged = x1 % step == 0 && j * step >= x1;
            const uint64_t x2 = j * step + (nudged ? 1 : 0);
            const uint64_t dx = x2 > x1 ? x2 - x1 : x1 - x2;
            // Pairs (i1, i2) with |i1 - i2| <= m fail: 2 |i1 - i2| D <= dx.
            const uint64_t m = std::min<uint64_t>(dx / (2 * step), n - 1);
            const uint64_t failing = n + m * (2 * n - m - 1);
            kept += n * n - failing;
        }
    }
    return kept;
}

uint64_t Fast_Intersections_Bytes(const cGrid& grid, uint32_t begin, uint32_t end, bool analysis,
                                  bool reserved, cPrecision precision)
{
    return cFast_Intersections::Bytes_Of(grid, begin, end, analysis, reserved, precision);
}

namespace {

template <class tVector> constexpr uint64_t Element_Bytes = sizeof(typename tVector::value_type);

} // namespace

uint64_t cFast_Intersections::Bytes_Of(const cGrid& grid, uint32_t begin, uint32_t end,
                                       bool analysis, bool reserved, cPrecision precision)
{
    // Lines 2 kept by the slope test against zero (before identical ones are dropped), and a
    // call's line-1 points: one X1 pass.
    const uint64_t kept = Count_Kept_Lines(grid, begin, end);
    if (kept == 0) {
        return 0;
    }
    const uint64_t points = uint64_t{grid.Values} * grid.Values * grid.Values;
    // A vector grown one element at a time reserves up to the next power of two; it touches
    // what it holds.
    const uint64_t grown = reserved ? std::bit_ceil(points) : points;
    // The final tables, reserved for every kept line (the pages past the candidates are never
    // touched), the low parts of K and B at 64 bits only, with the analysis each candidate's
    // copies.
    const bool low_parts = precision == cPrecision::Extended_64;
    const uint64_t final_line =
        Element_Bytes<decltype(K_Hi)> + Element_Bytes<decltype(B_Hi)> + Element_Bytes<decltype(Q)> +
        (low_parts ? Element_Bytes<decltype(K_Lo)> + Element_Bytes<decltype(B_Lo)> : 0) +
        Element_Bytes<decltype(Sweep_Index)> + Element_Bytes<decltype(Exact)> +
        (analysis ? Element_Bytes<decltype(Copies)> : 0);
    const uint64_t tables = kept * final_line;
    // The box tree: a box per block of lines and per Fan_Out boxes below, in vectors grown one
    // box at a time (which reserve under twice what they touch).
    const uint64_t box =
        6 * Element_Bytes<decltype(cLevel::K_Low)> + Element_Bytes<decltype(cLevel::Exact)>;
    const uint64_t boxes = (kept / Block_Size + 1) * Fan_Out / (Fan_Out - 1) + 1;
    const uint64_t tree = (reserved ? 2 : 1) * boxes * box;
    // Building: the slopes of the range throughout (at most one X1 - X2 per X2 pass, with its
    // place in a hash map); the kept lines' sweep indexes by bucket beside the tables, one
    // bucket's lines being sorted (under 1/32 of the kept lines on every grid measured, 1/70 to
    // 1/130 on the default one) and the slab being filled; the buckets' starts and cursors.
    const uint64_t slopes =
        X1_Values(grid, begin, end) * grid.Values *
        ((2 * grid.Values - 1) * sizeof(cSlope_Table<long double>::cSlope) + sizeof(uint32_t) + 64);
    const uint64_t filling =
        kept * sizeof(uint32_t) + tables +
        (kept / 32 + 2 * Slab_Size) *
            (low_parts ? sizeof(cRaw_Line<long double>) : sizeof(cRaw_Line<double>));
    const uint64_t bucket_starts = 2 * (cSlope_Buckets::Count + 1) * sizeof(uint32_t);
    const uint64_t building = slopes + filling + bucket_starts;
    // The range's passes: X2 per X2 and Y2 pass of each.
    const uint64_t range_passes =
        X1_Values(grid, begin, end) * grid.Values * grid.Values * sizeof(uint32_t);
    // A call: every point's group; at most one group per point, each with its first point, hash
    // tag and order bucket (grown one at a time) and its place in the order; the hash table, the
    // least power of two of at least two slots per point; with the analysis each group's points
    // and cells, and each group's place and cursor while they are gathered.
    uint64_t slots = 16;
    while (slots < 2 * points) {
        slots *= 2;
    }
    const uint64_t members =
        analysis ? points * (Element_Bytes<decltype(Member_Start)> +
                             Element_Bytes<decltype(Member_Cell)> + 2 * sizeof(uint32_t))
                 : 0;
    const uint64_t call =
        points *
            (Element_Bytes<decltype(Point_Group)> + Element_Bytes<decltype(Point_Order)>)+grown *
            (Element_Bytes<decltype(Group_First)> + Element_Bytes<decltype(Group_Tag)> +
             Element_Bytes<decltype(Group_Bucket)>)+slots *
            Element_Bytes<decltype(Group_Slots)> +
        members;
    const uint64_t peak = std::max(building, tables + tree + call);
    // The call's X2 per X2 and Y2 pass, and the walk's own small blocks.
    return peak + range_passes + uint64_t{grid.Values} * grid.Values * sizeof(uint32_t) +
           (uint64_t{1} << 16);
}

size_t cFast_Intersections::Memory_Bytes() const
{
    size_t bytes =
        (K_Hi.capacity() + B_Hi.capacity() + Q.capacity()) * sizeof(double) +
        (K_Lo.capacity() + B_Lo.capacity()) * sizeof(float) +
        Sweep_Index.capacity() * sizeof(uint32_t) + Exact.capacity() +
        (Copies.capacity() + Member_Start.capacity() + Member_Cell.capacity()) * sizeof(uint32_t) +
        (Point_Group.capacity() + Group_First.capacity() + Group_Tag.capacity() +
         Group_Slots.capacity() + Point_Order.capacity()) *
            sizeof(uint32_t) +
        Group_Bucket.capacity() * sizeof(uint16_t);
    for (const cLevel& level : Levels) {
        bytes += 6 * level.K_Low.capacity() * sizeof(double) + level.Exact.capacity();
    }
    return bytes;
}

void cFast_Intersections::Free_Tables()
{
    std::vector<double>().swap(K_Hi);
    std::vector<float>().swap(K_Lo);
    std::vector<double>().swap(B_Hi);
    std::vector<float>().swap(B_Lo);
    std::vector<double>().swap(Q);
    std::vector<uint32_t>().swap(Sweep_Index);
    std::vector<uint8_t>().swap(Exact);
    std::vector<cLevel>().swap(Levels);
    std::vector<uint32_t>().swap(Copies);
}

// Building the tables of a whole axis takes seconds: it looks at the cancel flag as often as the
// sweep does (a line is one unit of work, a few ns).
struct cFast_Intersections::cBuild_Poll {
    static constexpr uint64_t Interval = 1u << 16;
    const cRun_State& Run;
    uint64_t Steps = 0;

    bool Cancelled()
    {
        if (++Steps % Interval != 0) {
            return false;
        }
        return Run.Cancelled();
    }
};

template <class Real> bool cFast_Intersections::Build()
{
    // The slopes of the range, one division each; a pass over the lines of the range that
    // scatters the kept ones' sweep indexes by bucket, and one over them by bucket that writes
    // the tables once, in their final order.
    cBuild_Poll poll{Run};
    Make_Range_Passes();
    const cSlope_Table<Real> slopes(Question.Grid, Range_Passes, [](Real k) {
        return cSlope_Buckets::Of(static_cast<double>(k));
    });
    std::vector<uint32_t> order;
    std::vector<uint32_t> start;
    if (!Bucket_Lines<Real>(poll, slopes, order, start) ||
        !Fill_Tables<Real>(poll, slopes, order, start)) {
        return false;
    }
    std::vector<uint32_t>().swap(order);
    std::vector<uint32_t>().swap(start);
    Stats_.Lines = slopes.Lines();
    Stats_.Candidates = K_Hi.size();
    Build_Levels();
    return true;
}

void cFast_Intersections::Make_Range_Passes()
{
    Range_Passes.clear();
    const uint64_t per_pass =
        uint64_t{Question.Grid.Values} * Question.Grid.Values * Question.Grid.Values;
    const long double step = static_cast<long double>(Question.Grid.Step);
    const long double end = static_cast<long double>(End);
    uint64_t first = 0;
    for (long double x1 = static_cast<long double>(Begin); x1 < end; x1 = x1 + step) {
        if (first + per_pass - 1 > UINT32_MAX) {
            throw std::length_error("too many lines 2 in one range");
        }
        Range_Passes.emplace_back(Question.Grid, x1);
        first += per_pass;
    }
}

cWhole_Line cFast_Intersections::Whole_Line2(uint32_t index) const
{
    const uint32_t per_pass = static_cast<uint32_t>(Range_Passes.front().Size());
    const uint32_t pass = index / per_pass;
    return Range_Passes[pass].Whole_At(index - pass * per_pass);
}

template <class Real>
bool cFast_Intersections::Bucket_Lines(cBuild_Poll& poll, const cSlope_Table<Real>& slopes,
                                       std::vector<uint32_t>& order, std::vector<uint32_t>& start)
{
    // The buckets' counts from the slopes and how many lines each stands for; then the kept
    // lines' indexes, in sweep order, scattered into their buckets.
    start.assign(cSlope_Buckets::Count + 1, 0);
    slopes.Visit_Slopes([&](const typename cSlope_Table<Real>::cSlope& slope, uint32_t lines) {
        if (slope.Bucket != cSlope_Table<Real>::Skipped) {
            start[slope.Bucket + 1] += lines;
        }
    });
    for (size_t b = 1; b < start.size(); ++b) {
        start[b] += start[b - 1];
    }
    order.resize(start.back());
    std::vector<uint32_t> next(start.begin(), start.end() - 1);
    const uint64_t lines = slopes.Lines();
    for (uint64_t index = 0; index < lines; ++index) {
        if (poll.Cancelled()) {
            return false;
        }
        const uint32_t bucket = slopes.Of(index).Bucket;
        if (bucket != cSlope_Table<Real>::Skipped) {
            order[next[bucket]++] = static_cast<uint32_t>(index);
        }
    }
    return true;
}

template <class Real>
bool cFast_Intersections::Fill_Tables(cBuild_Poll& poll, const cSlope_Table<Real>& slopes,
                                      const std::vector<uint32_t>& order,
                                      const std::vector<uint32_t>& start)
{
    // At 53 bits K and B are doubles: no low parts. The tables are reserved for every kept line;
    // the pages past the candidates are never touched.
    constexpr bool has_low = sizeof(Real) != sizeof(double);
    const size_t n = order.size();
    K_Hi.reserve(n);
    B_Hi.reserve(n);
    if (has_low) {
        K_Lo.reserve(n);
        B_Lo.reserve(n);
    }
    Q.reserve(n);
    Sweep_Index.reserve(n);
    Exact.reserve(n);
    if (Analysing) {
        Copies.reserve(n);
    }
    std::vector<cRaw_Line<Real>> bucket;
    std::vector<cRaw_Line<Real>> slab;
    slab.reserve(2 * Slab_Size);
    for (size_t b = 0; b + 1 < start.size(); ++b) {
        if (start[b] == start[b + 1]) {
            continue;
        }
        bucket.clear();
        for (uint32_t i = start[b]; i < start[b + 1]; ++i) {
            Real k;
            Real b_value;
            slopes.K_B(order[i], k, b_value);
            bucket.emplace_back(Split(k), Split(b_value), order[i],
                                static_cast<uint8_t>(fast_bounds::Is_Exact(k, b_value)));
        }
        std::sort(
            bucket.begin(), bucket.end(),
            [](const cRaw_Line<Real>& a, const cRaw_Line<Real>& c) { return Raw_Less(a, c); });
        // Of identical lines the first in sweep order is kept (the sort put it first) and counts
        // the others of its exact line; a line of another exact line is kept apart.
        size_t run = slab.size(); // the first line of the current run of identical lines
        for (const cRaw_Line<Real>& raw : bucket) {
            if (run < slab.size() && Same_Line<Real>(slab[run], raw)) {
                const cWhole_Line here = Whole_Line2(raw.Index);
                bool merged = false;
                for (size_t c = run; c < slab.size() && !merged; ++c) {
                    if (Line_Identity(Whole_Line2(slab[c].Index), here)) {
                        ++slab[c].Copies;
                        merged = true;
                    }
                }
                if (!merged) {
                    slab.push_back(raw);
                }
                continue;
            }
            // A new run: the complete slabs before it go to the tables.
            while (slab.size() >= Slab_Size) {
                Emit_Slab<Real>(slab, false);
            }
            run = slab.size();
            slab.push_back(raw);
        }
        poll.Steps += start[b + 1] - start[b];
        if (poll.Steps >= cBuild_Poll::Interval) {
            poll.Steps = 0;
            if (Run.Cancelled()) {
                return false;
            }
        }
    }
    while (slab.size() >= Slab_Size) {
        Emit_Slab<Real>(slab, false);
    }
    Emit_Slab<Real>(slab, true);
    return true;
}

template <class Real>
void cFast_Intersections::Emit_Slab(std::vector<cRaw_Line<Real>>& slab, bool last)
{
    // Slabs of neighbouring slopes, each ordered by intercept, so that a block has a narrow slope
    // range and a narrow intercept range.
    using cRaw = cRaw_Line<Real>;
    constexpr bool has_low = sizeof(Real) != sizeof(double);
    const size_t count = last ? slab.size() : Slab_Size;
    const auto first = slab.begin();
    const auto end = slab.begin() + static_cast<std::ptrdiff_t>(count);
    std::sort(first, end, [](const cRaw& a, const cRaw& b) {
        return std::tie(a.B_Hi, a.B_Lo) < std::tie(b.B_Hi, b.B_Lo);
    });
    for (auto it = first; it != end; ++it) {
        const cRaw& raw = *it;
        Exact.push_back(raw.Exact);
        const double k_hi = From_Order_Key(raw.K_Hi);
        const double b_hi = From_Order_Key(raw.B_Hi);
        K_Hi.push_back(k_hi);
        B_Hi.push_back(b_hi);
        if (has_low) {
            K_Lo.push_back(From_Order_Key(raw.K_Lo));
            B_Lo.push_back(From_Order_Key(raw.B_Lo));
        }
        Q.push_back(b_hi / k_hi);
        Sweep_Index.push_back(raw.Index);
        if (Analysing) {
            Copies.push_back(raw.Copies);
        }
    }
    slab.erase(first, end);
}

template bool cFast_Intersections::Build<long double>();
template bool cFast_Intersections::Build<double>();

void cFast_Intersections::Build_Levels()
{
    Levels.clear();
    const size_t n = K_Hi.size();
    if (n == 0) {
        return;
    }
    // Level 0: the bounding box of each block of candidates; each level above: of Fan_Out boxes.
    auto add_box = [](cLevel& level, double kl, double kh, double bl, double bh, double ql,
                      double qh, uint8_t exact) {
        level.K_Low.push_back(kl);
        level.K_High.push_back(kh);
        level.B_Low.push_back(bl);
        level.B_High.push_back(bh);
        level.Q_Low.push_back(ql);
        level.Q_High.push_back(qh);
        level.Exact.push_back(exact);
    };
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
        add_box(blocks, kl, kh, bl, bh, ql, qh, exact);
    }
    Levels.push_back(std::move(blocks));
    while (Levels.back().Size() > Fan_Out) {
        const cLevel& below = Levels.back();
        cLevel level;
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
            add_box(level, kl, kh, bl, bh, ql, qh, exact);
        }
        Levels.push_back(std::move(level));
    }
}

template <class Real> cLine_Point cFast_Intersections::Line2_At(uint32_t index) const
{
    const uint64_t per_pass = Range_Passes.front().Size();
    return Range_Passes[index / per_pass].At(index % per_pass);
}

template cLine_Point cFast_Intersections::Line2_At<long double>(uint32_t) const;
template cLine_Point cFast_Intersections::Line2_At<double>(uint32_t) const;

} // namespace search
