#include "search/fast_errors.h"

#include "core/compare_long_double.h"
#include "core/precision.h"
#include "search/fast_error_bounds.h"
#include "search/fast_lines.h"
#include "search/intersection.h"
#include "search/pass_lines.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numeric>

namespace search {
using namespace core;

namespace {

using fast_bounds::cV2;
namespace feb = fast_error_bounds;

constexpr uint32_t Block_Size = 32;
constexpr uint32_t Group_Size = 32;

// A double no greater than the error: a pair whose bound lies below it cannot beat the error.
double Floor_Of(const cExact_Error& error)
{
    return error.Is_Zero() ? 0.0 : Truncated_Of<double>(error);
}

// False only when the error |v - p/q| of a computed value v is proved to lie below `floor`.
// With v = ±m·2^s, the error is N / (q·2^down) with N = |±m·q·2^up - p·2^down|, up = max(s, 0),
// down = max(-s, 0); where both terms stay below 2^126, N is exact in 128 bits. Its double
// (two conversions and a sum: within 2^-51), against floor·q·2^down (two roundings more), with
// the margin 2^-48, decides every error that is not within about 2^-48 of the floor.
template <class Real> bool Might_Reach(Real v, cInt128 p, uint64_t q, double floor)
{
    if (v == 0) {
        return true;
    }
    const cSignificand parts = Significand_Of(v);
    const cUint128 m_q = cUint128{parts.M} * q;
    const int up = parts.S > 0 ? parts.S : 0;
    const int down = parts.S < 0 ? -parts.S : 0;
    const cUint128 p_magnitude = Magnitude(p);
    if (Bit_Length(m_q) + up > 126 || (p_magnitude != 0 && Bit_Length(p_magnitude) + down > 126))
        [[unlikely]] {
        return true;
    }
    const cUint128 a = m_q << up;
    const cUint128 b = p_magnitude == 0 ? 0 : p_magnitude << down;
    const cUint128 n = Distance(a, parts.Negative, b, p < 0);
    const double n_double = static_cast<double>(static_cast<uint64_t>(n >> 64)) * 0x1p64 +
                            static_cast<double>(static_cast<uint64_t>(n));
    const double scale = std::bit_cast<double>(static_cast<uint64_t>(1023 + down) << 52);
    const double threshold = floor * static_cast<double>(q) * scale * (1.0 - 0x1p-48);
    return !(n_double < threshold);
}

// Line 1 of a call: its computed K and B, the bounds' view and its whole coefficients.
template <class Real> struct cLine1_State {
    Real K;
    Real B;
    feb::cLine1 Bounds;
    cLine_Integers Integers;
};

template <class Real> cLine1_State<Real> Line1_Of(const cLine_Point& point)
{
    const feb::cComputed_Line<Real> line =
        feb::Computed(static_cast<Real>(point.X1), static_cast<Real>(point.Y1),
                      static_cast<Real>(point.X2), static_cast<Real>(point.Y2));
    return {line.K, line.B,
            feb::cLine1{fast_bounds::Make_Line1<Real>(line.K, line.B), line.K_Error, line.B_Error},
            Line_Integers(static_cast<int64_t>(point.X1), static_cast<int64_t>(point.Y1),
                          static_cast<int64_t>(point.X2), static_cast<int64_t>(point.Y2))};
}

// A kept line 2 while the tables are built.
struct cRaw_Line {
    double K_Hi, B_Hi, K_Error, B_Error;
    float K_Lo, B_Lo;
    cLine_Integers Integers;
    uint32_t Index;
};

} // namespace

cFast_Errors::cFast_Errors(const cQuestion& question, uint32_t begin, uint32_t end,
                           cRun_State& run)
    : Question(question), Run(run), Begin(begin), End(end)
{
    With_Precision(Question.Precision, [this]<class Real>(Real) { Build<Real>(); });
}

template <class Real> void cFast_Errors::Build()
{
    std::vector<cRaw_Line> raw;
    raw.reserve(fast_lines::Count_Kept_Lines(Question.Grid, Begin, End));
    const Real zero = 0;
    Visit_Range_Lines<Real>(Question.Grid, Begin, End, [&](uint64_t index, const cLine_Of<Real>& at) {
        const feb::cComputed_Line<Real> line = feb::Computed(at.X1, at.Y1, at.X2, at.Y2);
        // The slope test against zero depends on line 2 alone.
        if (Compare_Real<Real>(line.K, zero, false) < 0) {
            return true;
        }
        const fast_lines::cSplit k = fast_lines::Split(line.K);
        const fast_lines::cSplit b = fast_lines::Split(line.B);
        raw.push_back({k.Hi, b.Hi, line.K_Error, line.B_Error, fast_lines::Low_As_Float(k.Lo),
                       fast_lines::Low_As_Float(b.Lo),
                       Line_Integers(static_cast<int64_t>(at.X1), static_cast<int64_t>(at.Y1),
                                     static_cast<int64_t>(at.X2), static_cast<int64_t>(at.Y2)),
                       static_cast<uint32_t>(index)});
        return true;
    });
    Stats_.Lines = raw.size();
    std::sort(raw.begin(), raw.end(), [](const cRaw_Line& a, const cRaw_Line& b) {
        return a.K_Hi != b.K_Hi ? a.K_Hi < b.K_Hi : a.B_Hi < b.B_Hi;
    });
    const size_t n = raw.size();
    K_Hi.resize(n);
    B_Hi.resize(n);
    K_Error.resize(n);
    B_Error.resize(n);
    K_Lo.resize(n);
    B_Lo.resize(n);
    Integers.resize(n);
    Sweep_Index.resize(n);
    for (size_t i = 0; i < n; ++i) {
        K_Hi[i] = raw[i].K_Hi;
        B_Hi[i] = raw[i].B_Hi;
        K_Error[i] = raw[i].K_Error;
        B_Error[i] = raw[i].B_Error;
        K_Lo[i] = raw[i].K_Lo;
        B_Lo[i] = raw[i].B_Lo;
        Integers[i] = raw[i].Integers;
        Sweep_Index[i] = raw[i].Index;
    }
    raw = {};

    auto widen = [](cBox& box, double k_low, double k_high, double b_low, double b_high,
                    double k_error, double b_error) {
        box.K_Low = std::min(box.K_Low, k_low);
        box.K_High = std::max(box.K_High, k_high);
        box.B_Low = std::min(box.B_Low, b_low);
        box.B_High = std::max(box.B_High, b_high);
        box.K_Error = std::max(box.K_Error, k_error);
        box.B_Error = std::max(box.B_Error, b_error);
    };
    const cBox empty{INFINITY, -INFINITY, INFINITY, -INFINITY, 0.0, 0.0, 0, 0};
    for (uint32_t first = 0; first < n; first += Block_Size) {
        cBox box = empty;
        box.First = first;
        box.Count = std::min<uint32_t>(Block_Size, static_cast<uint32_t>(n) - first);
        for (uint32_t i = first; i < first + box.Count; ++i) {
            widen(box, K_Hi[i], K_Hi[i], B_Hi[i], B_Hi[i], K_Error[i], B_Error[i]);
        }
        Blocks.push_back(box);
    }
    for (uint32_t first = 0; first < Blocks.size(); first += Group_Size) {
        cBox box = empty;
        box.First = first;
        box.Count = std::min<uint32_t>(Group_Size, static_cast<uint32_t>(Blocks.size()) - first);
        for (uint32_t b = first; b < first + box.Count; ++b) {
            const cBox& block = Blocks[b];
            widen(box, block.K_Low, block.K_High, block.B_Low, block.B_High, block.K_Error,
                  block.B_Error);
        }
        Groups.push_back(box);
    }
}

size_t cFast_Errors::Memory_Bytes() const
{
    return K_Hi.capacity() * 4 * sizeof(double) + K_Lo.capacity() * 2 * sizeof(float) +
           Integers.capacity() * sizeof(cLine_Integers) + Sweep_Index.capacity() * sizeof(uint32_t) +
           (Blocks.capacity() + Groups.capacity()) * sizeof(cBox) +
           Order.capacity() * sizeof(uint32_t);
}

uint64_t Fast_Errors_Bytes(const cGrid& grid, uint32_t begin, uint32_t end)
{
    const uint64_t kept = fast_lines::Count_Kept_Lines(grid, begin, end);
    const uint64_t per_pass = uint64_t{grid.Values} * grid.Values * grid.Values;
    // Building: the raw lines beside the final tables, which hold four doubles, two floats, the
    // whole coefficients and an index per line; the boxes add under 2 bytes per line; a call's
    // point order 4 bytes per point.
    const uint64_t final_tables =
        kept * (4 * sizeof(double) + 2 * sizeof(float) + sizeof(cLine_Integers) + sizeof(uint32_t));
    const uint64_t boxes = kept * 2 + 2 * 64;
    return kept * sizeof(cRaw_Line) + final_tables + boxes + per_pass * sizeof(uint32_t);
}

cLine_Point cFast_Errors::Line2_At(uint32_t index) const
{
    const uint64_t n = Question.Grid.Values;
    const uint64_t step = Question.Grid.Step;
    const uint64_t per_pass = n * n * n;
    const uint64_t pass = index / per_pass;
    const uint64_t rest = index % per_pass;
    const uint64_t x1 = Begin + pass * step;
    uint64_t x2 = (rest / n) % n * step;
    // The sweep's X nudge: X2 moved by 1 from X1 upward.
    if (x2 >= x1) {
        x2 += 1;
    }
    return {static_cast<long double>(x1), static_cast<long double>(rest / (n * n) * step),
            static_cast<long double>(x2), static_cast<long double>(rest % n * step)};
}

bool cFast_Errors::Sweep(cPair_Sink& sink, std::span<const cLine_Point> points)
{
    return With_Precision(Question.Precision,
                          [&]<class Real>(Real) { return Sweep_Of<Real>(sink, points); });
}

template <class Real>
bool cFast_Errors::Sweep_Of(cPair_Sink& sink, std::span<const cLine_Point> points)
{
    const bool second = Question.Measure == cMeasure::Error_2;
    // The worst so far: the sink's record from earlier calls (Point -1, before every pair of this
    // call in sweep order), then this call's events (point, line 2, axis).
    struct cBest {
        cExact_Error Value;
        int64_t Point = -1;
        uint32_t Line2 = 0;
        uint8_t Axis = 0;
        Real X = 0;
        Real Y = 0;
    } best;
    best.Value = sink.Measure_Record();
    double floor = Floor_Of(best.Value);
    auto beats = [&](const cExact_Error& value, uint64_t point, uint32_t line2, uint8_t axis) {
        const int order = Compare(value, best.Value);
        if (order != 0 || best.Point < 0) {
            return order > 0;
        }
        if (point != static_cast<uint64_t>(best.Point)) {
            return point < static_cast<uint64_t>(best.Point);
        }
        if (line2 != best.Line2) {
            return line2 < best.Line2;
        }
        return axis < best.Axis;
    };

    // The points by falling |K1| |B1| + |B1|, equal ones in sweep order.
    {
        std::vector<double> size(points.size());
        for (size_t p = 0; p < points.size(); ++p) {
            const cLine1_State<Real> line1 = Line1_Of<Real>(points[p]);
            size[p] = line1.Bounds.Line.K_Abs * line1.Bounds.Line.B_Abs + line1.Bounds.Line.B_Abs;
        }
        Order.resize(points.size());
        std::iota(Order.begin(), Order.end(), 0u);
        std::stable_sort(Order.begin(), Order.end(),
                         [&](uint32_t a, uint32_t b) { return size[a] > size[b]; });
    }

    auto evaluate = [&](const cLine1_State<Real>& line1, uint32_t point, size_t i) {
        Real k2;
        Real b2;
        if constexpr (sizeof(Real) == sizeof(double)) {
            k2 = K_Hi[i];
            b2 = B_Hi[i];
        } else {
            k2 = static_cast<long double>(K_Hi[i]) + static_cast<long double>(K_Lo[i]);
            b2 = static_cast<long double>(B_Hi[i]) + static_cast<long double>(B_Lo[i]);
        }
        if (Compare_Real<Real>(line1.K, k2, false) < 0) {
            return;
        }
        ++Stats_.Candidates;
        const cIntersection_Of<Real> at = Intersect(line1.K, line1.B, k2, b2);
        cExact_Point_Integers exact;
        // Exactly parallel lines have equal computed slopes: the slope test has skipped them.
        if (!Intersection_Integers(line1.Integers, Integers[i], exact)) [[unlikely]] {
            return;
        }
        const Real x = second ? at.Xb : at.Xa;
        const Real y = second ? at.Yb : at.Ya;
        const Real values[2] = {x, y};
        const cInt128 numerators[2] = {exact.P_X, exact.P_Y};
        for (uint8_t axis = 1; axis <= 2; ++axis) {
            if (!Might_Reach(values[axis - 1], numerators[axis - 1], exact.Q, floor)) {
                continue;
            }
            ++Stats_.Exact_Steps;
            const cExact_Error error = Error_Of(values[axis - 1], numerators[axis - 1], exact.Q);
            if (!beats(error, point, Sweep_Index[i], axis)) {
                continue;
            }
            best.Value = error;
            best.Point = point;
            best.Line2 = Sweep_Index[i];
            best.Axis = axis;
            best.X = x;
            best.Y = y;
            floor = Floor_Of(best.Value);
        }
    };

    bool cancelled = false;
    for (size_t o = 0; o < Order.size() && !cancelled; ++o) {
        const uint32_t p = Order[o];
        sink.Show_Progress(static_cast<uint32_t>(o * 100 / Order.size()));
        const cLine1_State<Real> line1 = Line1_Of<Real>(points[p]);
        const feb::cLine1& l = line1.Bounds;
        for (const cBox& group : Groups) {
            if (Run.Cancelled()) {
                cancelled = true;
                break;
            }
            ++Stats_.Box_Checks;
            if (fast_bounds::Inside_Slope_Test(l.Line, group.K_Low, group.K_High) ||
                feb::Box_Bound<Real>(l, group.K_Low, group.K_High, group.B_Low, group.B_High,
                                     group.K_Error, group.B_Error, second) < floor) {
                continue;
            }
            for (uint32_t b = group.First; b < group.First + group.Count; ++b) {
                const cBox& block = Blocks[b];
                ++Stats_.Box_Checks;
                if (fast_bounds::Inside_Slope_Test(l.Line, block.K_Low, block.K_High) ||
                    feb::Box_Bound<Real>(l, block.K_Low, block.K_High, block.B_Low, block.B_High,
                                         block.K_Error, block.B_Error, second) < floor) {
                    continue;
                }
                const size_t last = block.First + block.Count;
                for (size_t i = block.First; i < last; i += 2) {
                    // Two lines at a time; an odd last line is checked twice.
                    const size_t j = i + 1 < last ? i + 1 : i;
                    Stats_.Pair_Checks += j == i ? 1 : 2;
                    const cV2 bound = feb::Pair_Bound_2<Real>(
                        l, cV2{K_Hi[i], K_Hi[j]}, cV2{B_Hi[i], B_Hi[j]},
                        cV2{K_Error[i], K_Error[j]}, cV2{B_Error[i], B_Error[j]}, second);
                    if (!(bound[0] < floor)) {
                        evaluate(line1, p, i);
                    }
                    if (j != i && !(bound[1] < floor)) {
                        evaluate(line1, p, j);
                    }
                }
            }
        }
    }
    if (best.Point >= 0) {
        cPair_Record record;
        record.Deviation_Max = Nearest_Of<Real>(best.Value);
        record.Line1 = points[static_cast<size_t>(best.Point)];
        record.Line2 = Line2_At(best.Line2);
        record.X12 = best.X;
        record.Y12 = best.Y;
        sink.Set_Measure_Record(record, best.Value, best.Axis);
    }
    return !cancelled;
}

double cFast_Errors::Pair_Bound(const cLine_Point& line1, const cLine_Point& line2) const
{
    return With_Precision(Question.Precision,
                          [&]<class Real>(Real) { return Pair_Bound_Of<Real>(line1, line2); });
}

template <class Real>
double cFast_Errors::Pair_Bound_Of(const cLine_Point& line1, const cLine_Point& line2) const
{
    const cLine1_State<Real> state = Line1_Of<Real>(line1);
    const feb::cComputed_Line<Real> other =
        feb::Computed(static_cast<Real>(line2.X1), static_cast<Real>(line2.Y1),
                      static_cast<Real>(line2.X2), static_cast<Real>(line2.Y2));
    const auto k2 = static_cast<double>(other.K);
    const auto b2 = static_cast<double>(other.B);
    return feb::Pair_Bound_2<Real>(state.Bounds, cV2{k2, k2}, cV2{b2, b2},
                                   cV2{other.K_Error, other.K_Error},
                                   cV2{other.B_Error, other.B_Error},
                                   Question.Measure == cMeasure::Error_2)[0];
}

} // namespace search
