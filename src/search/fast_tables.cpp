// The fast engine's tables: the kept lines 2 of the range, sorted into slabs and blocks, and the
// tree of boxes over them.

#include "search/fast_intersections.h"
#include "search/fast_lines.h"
#include "search/shared_state.h"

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
template <class Real> bool Raw_Less(const cRaw_Line<Real>& a, const cRaw_Line<Real>& b)
{
    return std::tie(a.K_Hi, a.K_Lo, a.B_Hi, a.B_Lo, a.Index) <
           std::tie(b.K_Hi, b.K_Lo, b.B_Hi, b.B_Lo, b.Index);
}

template <class Real> bool Same_Line(const cRaw_Line<Real>& a, const cRaw_Line<Real>& b)
{
    return a.K_Hi == b.K_Hi && a.K_Lo == b.K_Lo && a.B_Hi == b.B_Hi && a.B_Lo == b.B_Lo;
}

// The bucket bounds of the sort by slope: every eighth of a sample of the slopes, about a
// thousand lines per bucket.
template <class Real> std::vector<uint64_t> Bucket_Bounds(const std::vector<cRaw_Line<Real>>& raw)
{
    std::vector<uint64_t> bounds;
    const size_t buckets = std::max<size_t>(1, raw.size() / 1024);
    std::vector<uint64_t> sample;
    const size_t stride = std::max<size_t>(1, raw.size() / (buckets * 8));
    for (size_t i = 0; i < raw.size(); i += stride) {
        sample.push_back(raw[i].K_Hi);
    }
    std::sort(sample.begin(), sample.end());
    for (size_t i = 8; i < sample.size(); i += 8) {
        if (bounds.empty() || sample[i] != bounds.back()) {
            bounds.push_back(sample[i]);
        }
    }
    return bounds;
}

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
                                  bool reserved)
{
    return cFast_Intersections::Bytes_Of(grid, begin, end, analysis, reserved);
}

namespace {

template <class tVector> constexpr uint64_t Element_Bytes = sizeof(typename tVector::value_type);

} // namespace

uint64_t cFast_Intersections::Bytes_Of(const cGrid& grid, uint32_t begin, uint32_t end,
                                       bool analysis, bool reserved)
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
    // The worker's line-1 points of the pass, held through every phase.
    const uint64_t call_points = grown * sizeof(cLine_Point);
    const uint64_t raw = sizeof(cRaw_Line<long double>);
    const uint64_t final_line =
        Element_Bytes<decltype(K_Hi)> + Element_Bytes<decltype(B_Hi)> + Element_Bytes<decltype(Q)> +
        Element_Bytes<decltype(K_Lo)> + Element_Bytes<decltype(B_Lo)> +
        Element_Bytes<decltype(Sweep_Index)> + Element_Bytes<decltype(Exact)>;
    // The box tree: a box per block of lines and per Fan_Out boxes below (under twice as many),
    // in vectors grown one box at a time (under twice their size).
    const uint64_t box =
        6 * Element_Bytes<decltype(cLevel::K_Low)> + Element_Bytes<decltype(cLevel::Exact)>;
    const uint64_t tree = uint64_t{4} * (kept / Block_Size + 1) * box;
    // Building: the lines as collected; then beside them their bucket numbers and the sorted
    // copy; then the sorted copy beside the final tables.
    const uint64_t building =
        std::max({kept * raw, kept * (2 * raw + sizeof(uint32_t)), kept * (raw + final_line)});
    const uint64_t tables = kept * final_line + tree;
    // The analysis: the copies of each kept line, counted through a sorted table of their keys;
    // each group's points and cells, and the group of every point while they are gathered.
    const uint64_t copies = analysis ? kept * Element_Bytes<decltype(Copies)> : 0;
    const uint64_t counting = analysis ? kept * sizeof(std::pair<cKey, uint32_t>) : 0;
    const uint64_t members =
        analysis ? points * (Element_Bytes<decltype(Member_Start)> +
                             Element_Bytes<decltype(Member_Cell)> + sizeof(uint32_t))
                 : 0;
    // A call: every point's sort key and group, and the groups in their order.
    const uint64_t call =
        points *
            (Element_Bytes<decltype(Point_Keys)> + Element_Bytes<decltype(Point_Group)>)+grown *
            Element_Bytes<decltype(Point_Order)> +
        members;
    const uint64_t peak = std::max({building, tables + copies + counting, tables + copies + call});
    // The passes' first lines and the walk's own small blocks.
    return call_points + peak + (uint64_t{1} << 16);
}

size_t cFast_Intersections::Memory_Bytes() const
{
    size_t bytes =
        (K_Hi.capacity() + B_Hi.capacity() + Q.capacity()) * sizeof(double) +
        (K_Lo.capacity() + B_Lo.capacity()) * sizeof(float) +
        Sweep_Index.capacity() * sizeof(uint32_t) + Exact.capacity() +
        (Copies.capacity() + Member_Start.capacity() + Member_Cell.capacity()) * sizeof(uint32_t);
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
    cBuild_Poll poll{Run};
    std::vector<cRaw_Line<Real>> raw;
    uint64_t lines = 0;
    if (!Collect_Lines<Real>(poll, raw, lines)) {
        return false;
    }
    std::vector<cRaw_Line<Real>> sorted;
    if (!Sort_By_Slope<Real>(poll, raw, sorted) || !Keep_First_Of_Identical<Real>(poll, sorted) ||
        !Order_Slabs<Real>(sorted)) {
        return false;
    }
    Fill_Tables<Real>(sorted);
    std::vector<cRaw_Line<Real>>().swap(sorted);
    Stats_.Lines = lines;
    Stats_.Candidates = K_Hi.size();
    Build_Levels();
    return true;
}

template <class Real>
bool cFast_Intersections::Collect_Lines(cBuild_Poll& poll, std::vector<cRaw_Line<Real>>& raw,
                                        uint64_t& lines)
{
    raw.reserve(static_cast<size_t>(Count_Kept_Lines(Question.Grid, Begin, End)));
    bool stopped = false;
    Pass_X1.clear();
    Pass_First.clear();
    Visit_Range_Lines<Real>(Question.Grid, Begin, End, [&](uint64_t index, cLine_Of<Real>& line) {
        if (index > UINT32_MAX) {
            throw std::length_error("too many lines 2 in one range");
        }
        if (Pass_X1.empty() || static_cast<long double>(line.X1) != Pass_X1.back()) {
            Pass_X1.push_back(static_cast<long double>(line.X1));
            Pass_First.push_back(index);
        }
        if (poll.Cancelled()) {
            stopped = true;
            return false;
        }
        line.Calc_K_B(false);
        ++lines;
        // The slope test against zero depends on line 2 alone: a line that fails it is skipped
        // whatever line 1 is.
        const Real zero = 0;
        if (Compare_Real<Real>(line.K, zero, false) < 0) {
            return true;
        }
        const cSplit k = Split(line.K);
        const cSplit b = Split(line.B);
        raw.emplace_back(k, b, static_cast<uint32_t>(index),
                         static_cast<uint8_t>(fast_bounds::Is_Exact(line.K, line.B)));
        return true;
    });
    return !stopped;
}

template <class Real>
bool cFast_Intersections::Sort_By_Slope(cBuild_Poll& poll, std::vector<cRaw_Line<Real>>& raw,
                                        std::vector<cRaw_Line<Real>>& sorted)
{
    // Sorted by K in buckets of about a thousand lines (bounds from a sample of the slopes),
    // each bucket on its own, so that the cancel flag is seen between them. Identical lines have
    // the same K and meet in one bucket.
    const std::vector<uint64_t> bounds = Bucket_Bounds<Real>(raw);
    std::vector<uint32_t> bucket_of(raw.size());
    std::vector<size_t> start(bounds.size() + 2, 0);
    for (size_t i = 0; i < raw.size(); ++i) {
        if (poll.Cancelled()) {
            return false;
        }
        bucket_of[i] = static_cast<uint32_t>(
            std::upper_bound(bounds.begin(), bounds.end(), raw[i].K_Hi) - bounds.begin());
        ++start[bucket_of[i] + 1];
    }
    for (size_t b = 1; b < start.size(); ++b) {
        start[b] += start[b - 1];
    }
    sorted.resize(raw.size());
    {
        std::vector<size_t> next(start.begin(), start.end() - 1);
        for (size_t i = 0; i < raw.size(); ++i) {
            if (poll.Cancelled()) {
                return false;
            }
            sorted[next[bucket_of[i]]++] = raw[i];
        }
    }
    std::vector<cRaw_Line<Real>>().swap(raw);
    std::vector<uint32_t>().swap(bucket_of);
    for (size_t b = 0; b + 1 < start.size(); ++b) {
        std::sort(sorted.begin() + static_cast<std::ptrdiff_t>(start[b]),
                  sorted.begin() + static_cast<std::ptrdiff_t>(start[b + 1]), Raw_Less<Real>);
        poll.Steps += start[b + 1] - start[b];
        if (Run.Cancelled()) {
            return false;
        }
    }
    return true;
}

template <class Real>
bool cFast_Intersections::Keep_First_Of_Identical(cBuild_Poll& poll,
                                                  std::vector<cRaw_Line<Real>>& sorted)
{
    // Of identical lines keep the first in sweep order (the sort put it first).
    size_t kept = 0;
    for (size_t i = 0; i < sorted.size(); ++i) {
        if (poll.Cancelled()) {
            return false;
        }
        if (kept == 0 || !Same_Line<Real>(sorted[kept - 1], sorted[i])) {
            sorted[kept++] = sorted[i];
        }
    }
    sorted.resize(kept);
    return true;
}

template <class Real> bool cFast_Intersections::Order_Slabs(std::vector<cRaw_Line<Real>>& sorted)
{
    // Slabs of neighbouring slopes, each ordered by intercept, so that a block has a narrow slope
    // range and a narrow intercept range.
    using cRaw = cRaw_Line<Real>;
    for (size_t slab = 0; slab < sorted.size(); slab += Slab_Size) {
        const auto first = sorted.begin() + static_cast<std::ptrdiff_t>(slab);
        const auto last =
            sorted.begin() + static_cast<std::ptrdiff_t>(std::min(slab + Slab_Size, sorted.size()));
        std::sort(first, last, [](const cRaw& a, const cRaw& b) {
            return std::tie(a.B_Hi, a.B_Lo) < std::tie(b.B_Hi, b.B_Lo);
        });
        if (slab / Slab_Size % 256 == 255 && Run.Cancelled()) {
            return false;
        }
    }
    return true;
}

template <class Real>
void cFast_Intersections::Fill_Tables(const std::vector<cRaw_Line<Real>>& sorted)
{
    // At 53 bits K and B are doubles: no low parts.
    constexpr bool has_low = sizeof(Real) != sizeof(double);
    const size_t n = sorted.size();
    K_Hi.resize(n);
    B_Hi.resize(n);
    if (has_low) {
        K_Lo.resize(n);
        B_Lo.resize(n);
    }
    Q.resize(n);
    Sweep_Index.resize(n);
    Exact.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const cRaw_Line<Real>& line = sorted[i];
        Exact[i] = line.Exact;
        K_Hi[i] = From_Order_Key(line.K_Hi);
        B_Hi[i] = From_Order_Key(line.B_Hi);
        if (has_low) {
            K_Lo[i] = From_Order_Key(line.K_Lo);
            B_Lo[i] = From_Order_Key(line.B_Lo);
        }
        Q[i] = B_Hi[i] / K_Hi[i];
        Sweep_Index[i] = line.Index;
    }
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
    // The X1 pass that holds the line, then the line within it.
    const size_t pass = static_cast<size_t>(
        std::upper_bound(Pass_First.begin(), Pass_First.end(), uint64_t{index}) -
        Pass_First.begin() - 1);
    cLine_Point at{};
    uint64_t i = Pass_First[pass];
    Visit_Pass_Lines<Real>(Question.Grid, static_cast<Real>(Pass_X1[pass]), i,
                           [&](uint64_t j, const cLine_Of<Real>& line) {
                               if (j < index) {
                                   return true;
                               }
                               at = line.Points();
                               return false;
                           });
    return at;
}

template cLine_Point cFast_Intersections::Line2_At<long double>(uint32_t) const;
template cLine_Point cFast_Intersections::Line2_At<double>(uint32_t) const;

} // namespace search
