#include "search/fast_errors.h"

#include "core/compare_long_double.h"
#include "core/deviation_tally.h"
#include "core/precision.h"
#include "search/fast_error_bounds.h"
#include "search/fast_lines.h"
#include "search/intersection.h"
#include "search/pass_lines.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numeric>

namespace search {
using namespace core;

namespace {

using fast_bounds::cV2;
namespace feb = fast_error_bounds;

constexpr uint32_t Block_Size = 32;
constexpr uint32_t Group_Size = 32;
constexpr uint32_t Span_Size = 32;
// Spans whose bounds a line 1 computes at once.
constexpr uint32_t Spans_At_Once = 32;

// A double no greater than the error: a pair whose bound lies below it cannot beat the error.
double Floor_Of(const cExact_Error& error)
{
    return error.Is_Zero() ? 0.0 : Truncated_Of<double>(error);
}

// The error |v - p/q| of a computed value v as N / (q·2^Down): with v = ±m·2^s,
// N = |±m·q·2^up - p·2^Down|, up = max(s, 0), Down = max(-s, 0). Where both terms stay below
// 2^126, N is exact in 128 bits and N_Double its double (three conversions, the first rounded,
// and two sums: within 2^-51); elsewhere (a computed 0, which has no exponent, or one so small
// that 2^Down leaves the doubles) Known is false.
struct cResidual {
    double N_Double;
    int Down;
    bool Known;
};

template <class Real>
[[gnu::always_inline]] inline cResidual Residual_Of(const Real& v, cInt128 p, uint64_t q)
{
    const cSignificand parts = Significand_Of(v);
    if (parts.M == 0) [[unlikely]] {
        return {0.0, 0, false};
    }
    const cUint128 m_q = cUint128{parts.M} * q;
    const int up = parts.S > 0 ? parts.S : 0;
    const int down = parts.S < 0 ? -parts.S : 0;
    const cUint128 p_magnitude = Magnitude(p);
    if (Bit_Length(m_q) + up > 126 || (p_magnitude != 0 && Bit_Length(p_magnitude) + down > 126) ||
        down > 1022) [[unlikely]] {
        return {0.0, 0, false};
    }
    const cUint128 a = m_q << up;
    const cUint128 b = p_magnitude == 0 ? 0 : p_magnitude << down;
    const cUint128 n = Distance(a, parts.Negative, b, p < 0);
    // Every part below 2^63 converts as a signed value, exactly: n < 2^127.
    const auto high = static_cast<int64_t>(n >> 64);
    const auto low = static_cast<uint64_t>(n);
    const double n_double = static_cast<double>(high) * 0x1p64 +
                            (static_cast<double>(static_cast<int64_t>(low >> 32)) * 0x1p32 +
                             static_cast<double>(static_cast<int64_t>(low & 0xffffffffU)));
    return {n_double, down, true};
}

// 2^-down for 0 <= down <= 1022.
inline double Power_Below(int down)
{
    return std::bit_cast<double>(static_cast<uint64_t>(1023 - down) << 52);
}

// False only when the residual's error is proved to lie below `floor`: N's double against
// floor·q·2^Down (two roundings more), with the margin 2^-48, decides every error that is not
// within about 2^-48 of the floor.
[[gnu::always_inline]] inline bool Might_Reach(const cResidual& r, uint64_t q, double floor)
{
    if (!r.Known) [[unlikely]] {
        return true;
    }
    const double scale = std::bit_cast<double>(static_cast<uint64_t>(1023 + r.Down) << 52);
    const double threshold =
        floor * static_cast<double>(static_cast<int64_t>(q)) * scale * (1.0 - 0x1p-48);
    return !(r.N_Double < threshold);
}

// The room around an estimate of an error (N's double over q and 2^Down: within 2^-50 of it)
// inside which the estimate does not decide a comparison.
constexpr double Estimate_Room = 0x1p-46;

// The error's estimate, or a negative value where there is none (the exact step decides).
inline double Estimate_Of(const cResidual& r, uint64_t q)
{
    if (!r.Known) [[unlikely]] {
        return -1.0;
    }
    return r.N_Double / static_cast<double>(static_cast<int64_t>(q)) * Power_Below(r.Down);
}

// The binade of an estimate that lies clearly inside one (not within Estimate_Room of a power of
// two) and among the normal doubles, else INT32_MIN. The estimate is positive.
inline int32_t Binade_Of_Estimate(double estimate)
{
    const auto bits = std::bit_cast<uint64_t>(estimate);
    const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
    const auto field = static_cast<int32_t>((bits >> 52) & 0x7ff);
    constexpr uint64_t room = uint64_t{1} << 8; // 2^-44 of the binade, more than the room
    if (field == 0 || fraction < room || fraction > (uint64_t{1} << 52) - room) {
        return INT32_MIN;
    }
    return field - 1023;
}

// True when every K2 in [k_low, k_high] lies more than 0.5 from K1 with room for the doubles'
// roundings (as Inside_Slope_Test has it): every pair of the box passes the slope test
// |fl(K1 - K2)| > 0.5, the rounding being monotonic and 0.5 exact.
inline bool Slopes_Apart(const fast_bounds::cLine1& l, double k_low, double k_high)
{
    const double k_abs = std::max(std::fabs(k_low), std::fabs(k_high));
    const double margin = fast_bounds::Few_Roundings * (l.K_Abs + k_abs + 1.0);
    return k_low - l.K > 0.5 + margin || l.K - k_high > 0.5 + margin;
}

// A double no greater than the T-th entry of the sink's list when it is full, else 0.
double List_Limit(const cPair_Sink& sink)
{
    const cExact_Error* floor = sink.Top().Exact_Floor();
    return floor == nullptr ? 0.0 : Floor_Of(*floor);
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
    long double K, B;
    double K_Error, B_Error;
    cLine_Integers Integers;
    uint32_t Index;
};

} // namespace

cFast_Errors::cFast_Errors(const cQuestion& question, uint32_t begin, uint32_t end, cRun_State& run)
    : Question(question), Run(run), Begin(begin), End(end)
{
    With_Precision(Question.Precision, [this]<class Real>(Real) { Build<Real>(); });
}

template <class Real> void cFast_Errors::Build()
{
    std::vector<cRaw_Line> raw;
    raw.reserve(fast_lines::Count_Kept_Lines(Question.Grid, Begin, End));
    const Real zero = 0;
    Visit_Range_Lines<Real>(
        Question.Grid, Begin, End, [&](uint64_t index, const cLine_Of<Real>& at) {
            const feb::cComputed_Line<Real> line = feb::Computed(at.X1, at.Y1, at.X2, at.Y2);
            // The slope test against zero depends on line 2 alone.
            if (Compare_Real<Real>(line.K, zero, false) < 0) {
                return true;
            }
            raw.push_back({line.K, line.B, line.K_Error, line.B_Error,
                           Line_Integers(static_cast<int64_t>(at.X1), static_cast<int64_t>(at.Y1),
                                         static_cast<int64_t>(at.X2), static_cast<int64_t>(at.Y2)),
                           static_cast<uint32_t>(index)});
            return true;
        });
    Stats_.Lines = raw.size();
    // By the nearest doubles of K, then of B (the bounds' values).
    std::sort(raw.begin(), raw.end(), [](const cRaw_Line& a, const cRaw_Line& b) {
        const auto a_k = static_cast<double>(a.K);
        const auto b_k = static_cast<double>(b.K);
        return a_k != b_k ? a_k < b_k : static_cast<double>(a.B) < static_cast<double>(b.B);
    });
    const size_t n = raw.size();
    K_Hi.resize(n);
    B_Hi.resize(n);
    K_Error.resize(n);
    B_Error.resize(n);
    // At 53 bits the doubles are the values themselves.
    if constexpr (sizeof(Real) != sizeof(double)) {
        K_Value.resize(n);
        B_Value.resize(n);
    }
    Integers.resize(n);
    Sweep_Index.resize(n);
    for (size_t i = 0; i < n; ++i) {
        K_Hi[i] = static_cast<double>(raw[i].K);
        B_Hi[i] = static_cast<double>(raw[i].B);
        K_Error[i] = raw[i].K_Error;
        B_Error[i] = raw[i].B_Error;
        if constexpr (sizeof(Real) != sizeof(double)) {
            K_Value[i] = raw[i].K;
            B_Value[i] = raw[i].B;
        }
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
    constexpr double infinity = std::numeric_limits<double>::infinity();
    const cBox empty{infinity, -infinity, infinity, -infinity, 0.0, 0.0, 0, 0};
    for (uint32_t first = 0; first < n; first += Block_Size) {
        cBox box = empty;
        box.First = first;
        box.Count = std::min<uint32_t>(Block_Size, static_cast<uint32_t>(n) - first);
        for (uint32_t i = first; i < first + box.Count; ++i) {
            widen(box, K_Hi[i], K_Hi[i], B_Hi[i], B_Hi[i], K_Error[i], B_Error[i]);
        }
        Blocks.push_back(box);
    }
    // Each level's boxes over `size` consecutive boxes of the level below.
    auto level_over = [&](const std::vector<cBox>& below, uint32_t size, std::vector<cBox>& level) {
        for (uint32_t first = 0; first < below.size(); first += size) {
            cBox box = empty;
            box.First = first;
            box.Count = std::min<uint32_t>(size, static_cast<uint32_t>(below.size()) - first);
            for (uint32_t b = first; b < first + box.Count; ++b) {
                widen(box, below[b].K_Low, below[b].K_High, below[b].B_Low, below[b].B_High,
                      below[b].K_Error, below[b].B_Error);
            }
            level.push_back(box);
        }
    };
    level_over(Blocks, Group_Size, Groups);
    level_over(Groups, Span_Size, Spans);
}

size_t cFast_Errors::Memory_Bytes() const
{
    return K_Hi.capacity() * 4 * sizeof(double) + K_Value.capacity() * 2 * sizeof(long double) +
           Integers.capacity() * sizeof(cLine_Integers) +
           Sweep_Index.capacity() * sizeof(uint32_t) +
           (Blocks.capacity() + Groups.capacity() + Spans.capacity()) * sizeof(cBox) +
           Order.capacity() * sizeof(uint32_t);
}

uint64_t Fast_Errors_Bytes(const cGrid& grid, uint32_t begin, uint32_t end, cPrecision precision)
{
    const uint64_t kept = fast_lines::Count_Kept_Lines(grid, begin, end);
    const uint64_t per_pass = uint64_t{grid.Values} * grid.Values * grid.Values;
    // Building: the raw lines beside the final tables, which hold four doubles, at 64 bits two
    // extended values, the whole coefficients and an index per line; the boxes add under 2 bytes
    // per line; a call's points (the worker's pass), their order and sort keys per point.
    const uint64_t extended =
        precision == cPrecision::Extended_64 ? 2 * sizeof(long double) : uint64_t{0};
    const uint64_t final_tables =
        kept * (4 * sizeof(double) + extended + sizeof(cLine_Integers) + sizeof(uint32_t));
    const uint64_t boxes = kept * 2 + 128;
    return kept * sizeof(cRaw_Line) + final_tables + boxes +
           per_pass * (sizeof(cLine_Point) + sizeof(uint32_t) + sizeof(double));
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
    const uint64_t y1 = rest / (n * n) * step;
    const uint64_t y2 = rest % n * step;
    return {static_cast<long double>(x1), static_cast<long double>(y1),
            static_cast<long double>(x2), static_cast<long double>(y2)};
}

bool cFast_Errors::Sweep(cPair_Sink& sink, std::span<const cLine_Point> points)
{
    return With_Precision(Question.Precision, [&]<class Real>(Real) {
        // A thread whose units do not compute as the bounds assume evaluates every pair.
        if (!fast_bounds::Units_As_Assumed<Real>()) {
            return sink.Sweep_Every_Pair(points);
        }
        return Question.Measure == cMeasure::Error_2 ? Sweep_As<Real, true>(sink, points)
                                                     : Sweep_As<Real, false>(sink, points);
    });
}

bool cFast_Errors::cBest::Beaten_By(const cExact_Error& value, uint64_t point, uint32_t line2,
                                    uint8_t axis) const
{
    const int order = Compare(value, Value);
    if (order != 0 || Point < 0) {
        return order > 0;
    }
    if (point != static_cast<uint64_t>(Point)) {
        return point < static_cast<uint64_t>(Point);
    }
    if (line2 != Line2) {
        return line2 < Line2;
    }
    return axis < Axis;
}

template <class Real, bool second>
bool cFast_Errors::Sweep_As(cPair_Sink& sink, std::span<const cLine_Point> points)
{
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
    // The worst so far: the sink's record from earlier calls (Point -1, before every pair of this
    // call in sweep order), then this call's events.
    cWalk w;
    w.Best.Value = sink.Measure_Record();
    w.Floor = Floor_Of(w.Best.Value);
    // With a worst-T list of more than one entry the pairs must reach its T-th entry instead
    // (never above the record), and the call stays the worker's own.
    const bool top = sink.Top().Capacity() > 1;
    w.Limit = top ? std::min(w.Floor, List_Limit(sink)) : w.Floor;
    Tables = sink.Analysis();
    if (Tables != nullptr) {
        w.Counts = Tables->Counts;
        w.Over_Tolerance = Tables->Over_Tolerance;
        w.Cells = Tables->Cells.data();
    }
    Call_Points = points;
    Next_Point.store(0, std::memory_order_relaxed);
    Points_Total.store(Order.size(), std::memory_order_relaxed);
    const bool shared = sink.Shares_Calls() && !top;
    if (shared) {
        {
            std::lock_guard<std::mutex> lock(Gate.Mutex);
            Open_Walk = w;
            // A helper starts from the cells as they are now, with a tally of its own.
            if (Tables != nullptr) {
                Open_Cells.assign(Tables->Cells.begin(), Tables->Cells.end());
            }
            Handed_Over.clear();
            Helper_Error = nullptr;
            Gate.Open_Locked();
        }
        Run.Call_Board.Open(*this);
        // Also when the walk throws: no helper may go on with a call that has ended.
        struct cClose {
            cFast_Errors& Call;
            ~cClose()
            {
                Call.Run.Call_Board.Close(Call);
                // No helper takes part from here on; one taking part holds one point at most
                // once the cursor has run out: a short wait.
                Call.Gate.Close();
            }
        } close{*this};
        Walk_Points_Of<Real, second, false>(w, &sink);
    } else if (top) {
        Walk_Points_Of<Real, second, true>(w, &sink);
    } else {
        Walk_Points_Of<Real, second, false>(w, &sink);
    }
    Add_Stats(w.Stats);
    if (shared) {
        Merge_Helpers(w);
    }
    const cBest& best = w.Best;
    if (best.Point >= 0) {
        cPair_Record record;
        record.Deviation_Max = Nearest_Of<Real>(best.Value);
        record.Line1 = points[static_cast<size_t>(best.Point)];
        record.Line2 = Line2_At(best.Line2);
        record.X12 = best.X;
        record.Y12 = best.Y;
        sink.Set_Measure_Record(record, best.Value, best.Axis);
    }
    return !w.Cancelled;
}

void cFast_Errors::Add_Stats(const cStats& stats)
{
    Stats_.Points += stats.Points;
    Stats_.Box_Checks += stats.Box_Checks;
    Stats_.Pair_Checks += stats.Pair_Checks;
    Stats_.Candidates += stats.Candidates;
    Stats_.Exact_Steps += stats.Exact_Steps;
}

void cFast_Errors::Merge_Helpers(cWalk& w)
{
    std::lock_guard<std::mutex> lock(Gate.Mutex);
    if (Helper_Error) {
        const std::exception_ptr error = Helper_Error;
        Helper_Error = nullptr;
        Handed_Over.clear();
        std::rethrow_exception(error);
    }
    for (const cWalk& helper : Handed_Over) {
        const cBest& b = helper.Best;
        if (b.Point >= 0 &&
            w.Best.Beaten_By(b.Value, static_cast<uint64_t>(b.Point), b.Line2, b.Axis)) {
            w.Best = b;
        }
        w.Cancelled = w.Cancelled || helper.Cancelled;
        // The counts add up (each pair was walked once); the cells' worst are maxima.
        for (size_t i = 0; i < helper.Own_Counts.size(); ++i) {
            w.Counts[i] += helper.Own_Counts[i];
        }
        if (!helper.Own_Counts.empty()) {
            *w.Over_Tolerance += helper.Own_Over_Tolerance;
        }
        for (size_t i = 0; i < helper.Own_Cells.size(); ++i) {
            w.Cells[i] = std::max(w.Cells[i], helper.Own_Cells[i]);
        }
        Add_Stats(helper.Stats);
        Stats_.Points_Helped += helper.Stats.Points;
    }
    Handed_Over.clear();
}

cFast_Errors::~cFast_Errors()
{
    // A helper that joined a call which ended before it came may still be on its way out.
    Gate.Wait_All_Gone();
}

uint64_t cFast_Errors::Join()
{
    return Gate.Join();
}

void cFast_Errors::Help(uint64_t ticket)
{
    if (!Gate.Admit(ticket)) {
        return;
    }
    std::exception_ptr error;
    cWalk w;
    bool walked = false;
    try {
        With_Precision(Question.Precision, [&]<class Real>(Real) {
            // A thread whose units do not compute as the bounds assume takes no point.
            if (!fast_bounds::Units_As_Assumed<Real>()) {
                return;
            }
            {
                std::lock_guard<std::mutex> lock(Gate.Mutex);
                w = Open_Walk;
                if (Tables != nullptr) {
                    w.Own_Cells = Open_Cells;
                    w.Own_Counts.assign(Tables->Slots, 0);
                    w.Own_Over_Tolerance = 0;
                }
            }
            if (Tables != nullptr) {
                w.Counts = w.Own_Counts.data();
                w.Over_Tolerance = &w.Own_Over_Tolerance;
                w.Cells = w.Own_Cells.data();
            }
            if (Question.Measure == cMeasure::Error_2) {
                Walk_Points_Of<Real, true, false>(w, nullptr);
            } else {
                Walk_Points_Of<Real, false, false>(w, nullptr);
            }
            walked = true;
        });
        Run.Call_Board.Count_Helped(w.Stats.Points);
    } catch (...) {
        error = std::current_exception();
    }
    std::lock_guard<std::mutex> lock(Gate.Mutex);
    if (walked && !error) {
        Handed_Over.push_back(std::move(w));
    }
    if (error && !Helper_Error) {
        Helper_Error = error;
    }
    Gate.Leave_Locked();
}

template <class Real, bool second, bool top>
void cFast_Errors::Walk_Points_Of(cWalk& w, cPair_Sink* sink)
{
    if (Tables != nullptr) {
        Walk_Points<Real, second, top, true>(w, sink);
    } else {
        Walk_Points<Real, second, top, false>(w, sink);
    }
}

void cFast_Errors::Set_Prune(cWalk& w) const
{
    // Every error over 0.5 is counted, every binade from the run's worst so far down the tail's
    // depth below it, and a cell's worst rises only by an error above it. Each threshold only
    // rises: a pair left out against a lower one stays below the final one.
    double limit = 0.5;
    const int32_t worst =
        std::max(Run.Analysis_Worst_Binade.load(std::memory_order_relaxed), w.Worst_Binade);
    if (worst == INT32_MIN || worst - static_cast<int>(Tables->Tail) < -1074) {
        // Nothing met yet, or a floor below every double: every pair counts.
        limit = 0.0;
    } else {
        limit = std::min(limit,
                         std::ldexp(1.0, std::max(worst - static_cast<int>(Tables->Tail), -1074)));
    }
    const long double cell = w.Cells[w.Cell];
    limit = std::min(limit, cell < 0 ? 0.0 : fast_bounds::Double_Below(cell));
    w.Prune = std::min(w.Limit, limit);
}

template <class Real, bool second, bool top, bool analysed>
void cFast_Errors::Walk_Points(cWalk& w, cPair_Sink* sink)
{
    const std::span<const cLine_Point> points = Call_Points;
    const uint64_t total = Points_Total.load(std::memory_order_relaxed);
    const uint64_t values = Question.Grid.Values;
    const auto step = static_cast<uint64_t>(Question.Grid.Step);
    // The limit the boxes and the filter prune against.
    auto prune = [&]() -> double {
        if constexpr (analysed) {
            return w.Prune;
        } else {
            return w.Limit;
        }
    };
    // A pair whose errors may reach the list's T-th entry: offered as the reference offers it
    // (some error above 0, and one at least the T-th entry's).
    auto offer = [&](const cLine1_State<Real>& line1, uint32_t point, size_t i, Real k2, Real b2,
                     Real x, Real y, const cExact_Error& error_x, const cExact_Error& error_y) {
        const cExact_Error* floor = sink->Top().Exact_Floor();
        if ((error_x.Is_Zero() && error_y.Is_Zero()) ||
            (floor != nullptr && Compare(error_x, *floor) < 0 && Compare(error_y, *floor) < 0)) {
            return;
        }
        cMeasured_Pair pair;
        pair.Line1 = points[point];
        pair.Line2 = Line2_At(Sweep_Index[i]);
        pair.Key = {line1.K, line1.B, k2, b2};
        pair.X = x;
        pair.Y = y;
        pair.Error_X = error_x;
        pair.Error_Y = error_y;
        pair.Point = point;
        pair.Line2_Index = Sweep_Index[i];
        sink->Offer_Measured_Pair(pair);
        w.Limit = std::min(w.Floor, List_Limit(*sink));
    };
    // After the record or the list rose.
    auto raise_limit = [&] {
        w.Limit = top ? std::min(w.Floor, List_Limit(*sink)) : w.Floor;
        if constexpr (analysed) {
            Set_Prune(w);
        }
    };
    // A pair of a block whose bounds let the X error (check_x) or the Y error (check_y) reach the
    // limit.
    // Line 2's K and B in the run's precision.
    auto k2_of = [&](size_t i) -> Real {
        if constexpr (sizeof(Real) == sizeof(double)) {
            return K_Hi[i];
        } else {
            return K_Value[i];
        }
    };
    auto b2_of = [&](size_t i) -> Real {
        if constexpr (sizeof(Real) == sizeof(double)) {
            return B_Hi[i];
        } else {
            return B_Value[i];
        }
    };
    // A pair that passed the slope test, with its formula's X and Y: the filter, and where the
    // error may reach the limit the exact step.
    auto evaluate = [&](const cLine1_State<Real>& line1, uint32_t point, size_t i, bool check_x,
                        bool check_y, const cFormula_Point<Real>& at) {
        const cLine_Integers& line2 = Integers[i];
        const cLine_Integers& l1 = line1.Integers;
        // |a|, |c| < 2^31: the products and their difference stay below 2^63.
        int64_t q = l1.A * line2.C - line2.A * l1.C;
        // Exactly parallel lines have equal computed slopes: the slope test has skipped them.
        if (q == 0) [[unlikely]] {
            return;
        }
        const bool negative_q = q < 0;
        q = negative_q ? -q : q;
        const auto denominator = static_cast<uint64_t>(q);
        auto numerator_of = [&](uint8_t axis) {
            const cInt128 numerator = axis == 1 ? cInt128{line2.B} * l1.C - cInt128{l1.B} * line2.C
                                                : cInt128{l1.A} * line2.B - cInt128{line2.A} * l1.B;
            return negative_q ? -numerator : numerator;
        };
        bool reached = false;
        // With the analysis: the pair's larger binade among its errors that reach the limit
        // (INT32_MIN + 1 for an exact 0), its errors over 0.5 and whether a threshold rose.
        [[maybe_unused]] int32_t pair_binade = INT32_MIN;
        [[maybe_unused]] uint64_t over = 0;
        [[maybe_unused]] bool raised = false;
        for (uint8_t axis = 1; axis <= 2; ++axis) {
            if (!(axis == 1 ? check_x : check_y)) {
                continue;
            }
            const Real& value = axis == 1 ? at.X : at.Y;
            const cInt128 numerator = numerator_of(axis);
            const cResidual residual = Residual_Of(value, numerator, denominator);
            if (!Might_Reach(residual, denominator, prune())) {
                continue;
            }
            bool exact = true;
            [[maybe_unused]] double estimate = -1.0;
            if constexpr (analysed) {
                // The estimate settles what it lies clearly on one side of; the exact error
                // decides the rest: the record and the list, the cell, 0.5 and the binade.
                estimate = Estimate_Of(residual, denominator);
                if (estimate == 0.0) {
                    // N is 0 exactly: the error is 0.
                    pair_binade = std::max(pair_binade, INT32_MIN + 1);
                    const long double cell = w.Cells[w.Cell];
                    if (cell < 0) {
                        w.Cells[w.Cell] = 0;
                        raised = true;
                    }
                    continue;
                }
                const int32_t binade = estimate > 0 ? Binade_Of_Estimate(estimate) : INT32_MIN;
                const double high = estimate * (1.0 + Estimate_Room);
                const double low = estimate * (1.0 - Estimate_Room);
                const long double cell = w.Cells[w.Cell];
                exact = binade == INT32_MIN || !(high < w.Limit) ||
                        !(static_cast<long double>(high) < cell) || (high > 0.5 && low <= 0.5);
                if (!exact) {
                    pair_binade = std::max(pair_binade, binade);
                    over += uint64_t{low > 0.5};
                    continue;
                }
            }
            reached = true;
            ++w.Stats.Exact_Steps;
            const cExact_Error error = Error_Of(value, numerator, denominator);
            if constexpr (analysed) {
                if (error.Is_Zero()) {
                    pair_binade = std::max(pair_binade, INT32_MIN + 1);
                } else {
                    pair_binade = std::max(pair_binade, static_cast<int32_t>(Binade_Of(error)));
                    over += uint64_t{Exceeds_Half(error)};
                }
                const auto near = static_cast<long double>(Nearest_Of<Real>(error));
                if (near > w.Cells[w.Cell]) {
                    w.Cells[w.Cell] = near;
                    raised = true;
                }
            }
            cBest& best = w.Best;
            if (!best.Beaten_By(error, point, Sweep_Index[i], axis)) {
                continue;
            }
            best.Value = error;
            best.Point = point;
            best.Line2 = Sweep_Index[i];
            best.Axis = axis;
            best.X = at.X;
            best.Y = at.Y;
            w.Floor = Floor_Of(best.Value);
            raise_limit();
        }
        if constexpr (analysed) {
            if (pair_binade != INT32_MIN) {
                // The reference bins the error's truncation to Real: 0 below Real's lowest
                // binade.
                constexpr int lowest =
                    std::numeric_limits<Real>::min_exponent - std::numeric_limits<Real>::digits;
                if (pair_binade < lowest) {
                    ++w.Counts[0];
                } else {
                    ++w.Counts[cDeviation_Tally::Slot_Of_Binade(pair_binade)];
                    if (pair_binade > w.Worst_Binade) {
                        w.Worst_Binade = pair_binade;
                        Run.Raise_Analysis_Worst_Binade(pair_binade);
                        raised = true;
                    }
                }
                *w.Over_Tolerance += over;
                if (raised) {
                    Set_Prune(w);
                }
            }
        }
        if constexpr (top) {
            if (reached) {
                offer(line1, point, i, k2_of(i), b2_of(i), at.X, at.Y,
                      Error_Of(at.X, numerator_of(1), denominator),
                      Error_Of(at.Y, numerator_of(2), denominator));
                if constexpr (analysed) {
                    Set_Prune(w);
                }
            }
        }
    };
    // The bounds of X and Y of `count` boxes (at most 32) for line 1, two at a time (vector
    // arithmetic).
    auto box_bounds = [&](const feb::cLine1& l, const cBox* boxes, uint32_t count, double* x,
                          double* y) {
        for (uint32_t j = 0; j < count; j += 2) {
            const cBox& a = boxes[j];
            const cBox& b = boxes[j + 1 < count ? j + 1 : j];
            const feb::cAxis_Bounds_2 bounds = feb::Box_Axis_Bounds_2<Real, second>(
                l, cV2{a.K_Low, b.K_Low}, cV2{a.K_High, b.K_High}, cV2{a.B_Low, b.B_Low},
                cV2{a.B_High, b.B_High}, cV2{a.K_Error, b.K_Error}, cV2{a.B_Error, b.B_Error});
            x[j] = bounds.X[0];
            y[j] = bounds.Y[0];
            x[j + 1] = bounds.X[1];
            y[j + 1] = bounds.Y[1];
        }
    };
    // Which axes of a box's pairs can reach the limit, from its bounds: bit 0 X, bit 1 Y (0:
    // none, or every pair of the box fails the slope test).
    auto reach = [&](const feb::cLine1& l, const cBox& box, double x, double y) {
        if (fast_bounds::Inside_Slope_Test(l.Line, box.K_Low, box.K_High)) {
            return 0u;
        }
        const double limit = prune();
        return unsigned{!(x < limit)} | unsigned{!(y < limit)} << 1;
    };

    for (;;) {
        const uint64_t o = Next_Point.fetch_add(1, std::memory_order_relaxed);
        if (o >= total || w.Cancelled) {
            return;
        }
        ++w.Stats.Points;
        const uint32_t p = Order[o];
        if (sink != nullptr) {
            sink->Show_Progress(static_cast<uint32_t>(o * 100 / total));
        }
        const cLine1_State<Real> line1 = Line1_Of<Real>(points[p]);
        const feb::cLine1& l = line1.Bounds;
        if constexpr (analysed) {
            // The heat map's cell of the point: its first point's column and row.
            w.Cell = static_cast<size_t>(static_cast<uint64_t>(points[p].Y1) / step * values +
                                         static_cast<uint64_t>(points[p].X1) / step);
            Set_Prune(w);
        }
        // Spans a few at a time, each span's groups, each group's blocks, each block's lines: the
        // bounds of each level at once, then the boxes whose bounds can reach the limit, which
        // only rises meanwhile.
        double span_x[Spans_At_Once];
        double span_y[Spans_At_Once];
        double group_x[Span_Size];
        double group_y[Span_Size];
        double block_x[Group_Size];
        double block_y[Group_Size];
        double own_x[Block_Size];
        double own_y[Block_Size];
        uint32_t picked[Block_Size];
        uint8_t picked_axes[Block_Size];
        cFormula_Point<Real> formulas[Block_Size];
        for (uint32_t first = 0; first < Spans.size() && !w.Cancelled; first += Spans_At_Once) {
            const auto spans =
                std::min<uint32_t>(Spans_At_Once, static_cast<uint32_t>(Spans.size()) - first);
            box_bounds(l, &Spans[first], spans, span_x, span_y);
            for (uint32_t s = 0; s < spans && !w.Cancelled; ++s) {
                const cBox& span = Spans[first + s];
                ++w.Stats.Box_Checks;
                if (reach(l, span, span_x[s], span_y[s]) == 0) {
                    continue;
                }
                box_bounds(l, &Groups[span.First], span.Count, group_x, group_y);
                for (uint32_t g = 0; g < span.Count; ++g) {
                    if (Run.Cancelled()) {
                        w.Cancelled = true;
                        break;
                    }
                    const cBox& group = Groups[span.First + g];
                    ++w.Stats.Box_Checks;
                    if (reach(l, group, group_x[g], group_y[g]) == 0) {
                        continue;
                    }
                    box_bounds(l, &Blocks[group.First], group.Count, block_x, block_y);
                    for (uint32_t b = 0; b < group.Count; ++b) {
                        const cBox& block = Blocks[group.First + b];
                        ++w.Stats.Box_Checks;
                        const unsigned axes = reach(l, block, block_x[b], block_y[b]);
                        if (axes == 0) {
                            continue;
                        }
                        const bool apart = Slopes_Apart(l.Line, block.K_Low, block.K_High);
                        w.Stats.Pair_Checks += block.Count;
                        for (uint32_t j = 0; j < block.Count; j += 2) {
                            const size_t a = block.First + j;
                            const size_t next = j + 1 < block.Count ? a + 1 : a;
                            const feb::cAxis_Bounds_2 own = feb::Pair_Axis_Bounds_2<Real, second>(
                                l, cV2{K_Hi[a], K_Hi[next]}, cV2{B_Hi[a], B_Hi[next]},
                                cV2{K_Error[a], K_Error[next]}, cV2{B_Error[a], B_Error[next]});
                            own_x[j] = own.X[0];
                            own_y[j] = own.Y[0];
                            own_x[j + 1] = own.X[1];
                            own_y[j + 1] = own.Y[1];
                        }
                        // The lines whose own bound can reach the limit and that pass the
                        // slope test, then their formulas, apart from the filters so that the
                        // divisions follow one another, then the filters against the limit as
                        // it is then (a pair let through against a lower limit lies below the
                        // new one, which the filter sees).
                        const double limit = prune();
                        uint32_t count = 0;
                        for (uint32_t j = 0; j < block.Count; ++j) {
                            const unsigned own = unsigned{(axes & 1) != 0 && !(own_x[j] < limit)} |
                                                 unsigned{(axes & 2) != 0 && !(own_y[j] < limit)}
                                                     << 1;
                            if (own == 0 ||
                                (!apart &&
                                 Compare_Real<Real>(line1.K, k2_of(block.First + j), false) < 0)) {
                                continue;
                            }
                            picked[count] = j;
                            picked_axes[count] = static_cast<uint8_t>(own);
                            ++count;
                        }
                        w.Stats.Candidates += count;
                        for (uint32_t k = 0; k < count; ++k) {
                            const size_t i = block.First + picked[k];
                            formulas[k] =
                                Intersect_By<second>(line1.K, line1.B, k2_of(i), b2_of(i));
                        }
                        for (uint32_t k = 0; k < count; ++k) {
                            evaluate(line1, p, block.First + picked[k], (picked_axes[k] & 1) != 0,
                                     (picked_axes[k] & 2) != 0, formulas[k]);
                        }
                    }
                }
            }
        }
    }
}

cFast_Errors::cAxis_Bounds cFast_Errors::Pair_Bounds(const cLine_Point& line1,
                                                     const cLine_Point& line2) const
{
    return With_Precision(Question.Precision, [&]<class Real>(Real) {
        const feb::cComputed_Line<Real> other =
            feb::Computed(static_cast<Real>(line2.X1), static_cast<Real>(line2.Y1),
                          static_cast<Real>(line2.X2), static_cast<Real>(line2.Y2));
        const auto k2 = static_cast<double>(other.K);
        const auto b2 = static_cast<double>(other.B);
        const feb::cLine1 l = Line1_Of<Real>(line1).Bounds;
        auto own = [&]<bool second>() {
            return feb::Pair_Axis_Bounds_2<Real, second>(l, cV2{k2, k2}, cV2{b2, b2},
                                                         cV2{other.K_Error, other.K_Error},
                                                         cV2{other.B_Error, other.B_Error});
        };
        const feb::cAxis_Bounds_2 bounds = Question.Measure == cMeasure::Error_2
                                               ? own.template operator()<true>()
                                               : own.template operator()<false>();
        return cAxis_Bounds{bounds.X[0], bounds.Y[0]};
    });
}

cFast_Errors::cAxis_Bounds cFast_Errors::Block_Bounds(const cLine_Point& line1,
                                                      const cLine_Point& line2) const
{
    for (size_t i = 0; i < Sweep_Index.size(); ++i) {
        if (Line2_At(Sweep_Index[i]) == line2) {
            const cBox& block = Blocks[i / Block_Size];
            return With_Precision(Question.Precision,
                                  [&]<class Real>(Real) { return Bounds_Of<Real>(line1, block); });
        }
    }
    return {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
}

template <class Real>
cFast_Errors::cAxis_Bounds cFast_Errors::Bounds_Of(const cLine_Point& line1, const cBox& box) const
{
    const feb::cLine1 l = Line1_Of<Real>(line1).Bounds;
    const cV2 bounds =
        feb::Box_Axis_Bounds<Real>(l, box.K_Low, box.K_High, box.B_Low, box.B_High, box.K_Error,
                                   box.B_Error, Question.Measure == cMeasure::Error_2);
    return {bounds[0], bounds[1]};
}

} // namespace search
