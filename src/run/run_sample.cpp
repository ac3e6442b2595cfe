#include "run/run_sample.h"

#include "core/compare_long_double.h"
#include "core/line.h"
#include "core/precision.h"
#include "exact/truth.h"
#include "search/intersection.h"
#include "search/sweep_grid.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <exception>
#include <limits>
#include <numeric>
#include <random>
#include <stdexcept>
#include <stop_token>
#include <thread>

namespace run {
using namespace core;
using namespace search;
using namespace exact;

namespace {

// 128-bit products for the bounded draw and the shares.
__extension__ using cUint128 = unsigned __int128;

// A value in [0, n) for n > 0, uniform: the multiply-and-reject of 64-bit draws.
uint64_t Uniform_Below(std::mt19937_64& generator, uint64_t n)
{
    cUint128 product = static_cast<cUint128>(generator()) * n;
    uint64_t low = static_cast<uint64_t>(product);
    if (low < n) {
        const uint64_t threshold = (0 - n) % n;
        while (low < threshold) {
            product = static_cast<cUint128>(generator()) * n;
            low = static_cast<uint64_t>(product);
        }
    }
    return static_cast<uint64_t>(product >> 64);
}

// A stop seen inside a long step (a sort): unwinds it.
struct cStopped {};

// Looks at the stop once every 65,536 ticks.
class cStop_Check {
public:
    explicit cStop_Check(std::stop_token stop) : Stop(std::move(stop)) {}
    bool Stopped() { return (++Ticks & 0xFFFF) == 0 && Stop.stop_requested(); }
    void Throw_If_Stopped()
    {
        if (Stopped()) {
            throw cStopped{};
        }
    }

private:
    std::stop_token Stop;
    uint64_t Ticks = 0;
};

// One range's lines in sweep order (lines 1 and lines 2 are the same set), the lines that pass
// the slope test against zero in the order by K, and for every line 1 where its failing run of
// lines 2 begins and how many pairs it has. A line's points and K are computed again from its
// index when needed, so that the table holds only what the draw looks up: about 12 bytes a line.
template <class Real> struct cRange_Table {
    // The pairs before every Stride-th line 1 are kept; those of the lines between are summed.
    static constexpr size_t Stride = 64;

    uint64_t Values = 0;
    long double Step = 0;
    uint32_t Begin = 0;
    uint32_t Grid_Step = 0;
    // Line 2's X of every pass and X2 index, after line 1's X nudge.
    std::vector<long double> X2;
    // Lines 2 by K.
    std::vector<uint32_t> Sorted;
    // Line 1 `i` fails the slope test against the lines 2 at Sorted positions
    // [Failing_Begin[i], Failing_Begin[i] + Sorted.size() - Pairs[i]): fl(K1 - K2) falls as K2
    // rises, so those within the tolerance of K1 are one run.
    std::vector<uint32_t> Failing_Begin;
    std::vector<uint32_t> Pairs;
    // The pairs before line 1 `Stride * c`, at [c]; the last is the range's total.
    std::vector<uint64_t> Checkpoints;

    uint64_t Total() const { return Checkpoints.empty() ? 0 : Checkpoints.back(); }

    // Line `i` as Line1_Points_Of_Pass lists it: passes of Y1, X2, Y2 over the grid.
    cLine_Point Point(size_t i) const
    {
        const uint64_t per_pass = Values * Values * Values;
        const uint64_t pass = i / per_pass;
        const uint64_t rest = i % per_pass;
        const uint64_t y1 = rest / (Values * Values);
        const uint64_t x2 = rest / Values % Values;
        const uint64_t y2 = rest % Values;
        return {static_cast<long double>(Begin + pass * Grid_Step),
                static_cast<long double>(y1) * Step, X2[pass * Values + x2],
                static_cast<long double>(y2) * Step};
    }

    Real K_Of(size_t i) const
    {
        const cLine_Point p = Point(i);
        cLine_Of<Real> line(static_cast<Real>(p.X1), static_cast<Real>(p.Y1),
                            static_cast<Real>(p.X2), static_cast<Real>(p.Y2));
        line.Calc_K_B(false);
        return line.K;
    }
};

// Line 2's X of every pass of the range, as the pass's loops step it: the nudge moves it, and
// every later X2, by 1. Returns the number of passes.
template <class Real>
uint64_t Fill_X2(cRange_Table<Real>& table, const cQuestion& question, cSample_Range range)
{
    const cSweep_Grid<long double> sweep(question.Grid);
    uint64_t passes = 0;
    for (uint64_t x1 = range.Begin; x1 < range.End; x1 += question.Grid.Step, ++passes) {
        const auto x1_value = static_cast<long double>(x1);
        uint64_t written = 0;
        for (long double x2 = 0.0L; x2 < sweep.Bound; x2 = x2 + sweep.Step, ++written) {
            if (Compare_Long_Double(x1_value, x2, false) < 0) {
                x2 = x2 + 1.0L;
            }
            table.X2.push_back(x2);
        }
        if (written != table.Values) {
            throw std::logic_error("a pass of the sample's table has the wrong number of lines");
        }
    }
    return passes;
}

// The lines' indices by K, the sweep order among equal K: the order of (K, index) pairs, an
// unordered K (NaN) equal to none and less than none.
template <class Real>
std::vector<uint32_t> Order_By_K(const std::vector<Real>& k, cStop_Check& check)
{
    std::vector<uint32_t> by_k(k.size());
    std::iota(by_k.begin(), by_k.end(), uint32_t{0});
    std::sort(by_k.begin(), by_k.end(), [&](uint32_t a, uint32_t b) {
        check.Throw_If_Stopped();
        const auto order = k[a] <=> k[b];
        if (order != 0) {
            return order < 0;
        }
        return a < b;
    });
    return by_k;
}

// Each line 1's failing run and its count of lines 2 that pass the slope test, from the lines
// in the order by K (`by_k`), of which the lines 2 are those that pass the pair step's test
// against zero. fl(K1 - K2) also rises with K1: over the lines 1 by K both ends of the failing
// run only move up, so one walk of each end over `by_k` finds them all, each end where a binary
// search over the lines 2 by K would.
template <class Real>
void Count_Pairs(cRange_Table<Real>& table, const std::vector<Real>& k,
                 const std::vector<uint32_t>& by_k, cStop_Check& check)
{
    const Real tolerance = static_cast<Real>(Tolerance);
    const auto line_2 = [&](size_t position) {
        return !(Compare_Real<Real>(k[by_k[position]], static_cast<Real>(0), false) < 0);
    };
    const size_t count = by_k.size();
    size_t lines_2 = 0;
    for (size_t j = 0; j < count; ++j) {
        check.Throw_If_Stopped();
        lines_2 += line_2(j) ? 1 : 0;
    }
    table.Failing_Begin.assign(count, 0);
    table.Pairs.assign(count, 0);
    // Positions in `by_k` and the lines 2 before them.
    size_t above = 0;
    size_t above_rank = 0;
    size_t below = 0;
    size_t below_rank = 0;
    for (const uint32_t i : by_k) {
        check.Throw_If_Stopped();
        const Real k1 = k[i];
        while (above < count &&
               (!line_2(above) || static_cast<Real>(k1 - k[by_k[above]]) > tolerance)) {
            above_rank += line_2(above) ? 1 : 0;
            ++above;
        }
        if (below < above) {
            below = above;
            below_rank = above_rank;
        }
        while (below < count &&
               (!line_2(below) || static_cast<Real>(k1 - k[by_k[below]]) >= -tolerance)) {
            below_rank += line_2(below) ? 1 : 0;
            ++below;
        }
        table.Failing_Begin[i] = static_cast<uint32_t>(above_rank);
        table.Pairs[i] = static_cast<uint32_t>(lines_2 - (below_rank - above_rank));
    }
}

// The lines 2 by K, in place of `by_k`.
template <class Real>
void Keep_Lines_2(cRange_Table<Real>& table, const std::vector<Real>& k,
                  std::vector<uint32_t>&& by_k)
{
    std::erase_if(by_k, [&](uint32_t i) {
        return Compare_Real<Real>(k[i], static_cast<Real>(0), false) < 0;
    });
    table.Sorted = std::move(by_k);
}

// A stopped build leaves the table empty (no pairs to draw); the caller sees the stop itself.
template <class Real>
cRange_Table<Real> Table_Of(const cQuestion& question, cSample_Range range, std::stop_token stop)
{
    cRange_Table<Real> table;
    table.Values = question.Grid.Values;
    table.Step = static_cast<long double>(question.Grid.Step);
    table.Begin = range.Begin;
    table.Grid_Step = question.Grid.Step;
    const uint64_t passes = Fill_X2(table, question, range);
    const size_t count = passes * table.Values * table.Values * table.Values;
    if (count > std::numeric_limits<uint32_t>::max()) {
        throw std::length_error("a range of the sample has more lines than it can index");
    }
    cStop_Check check(stop);
    try {
        std::vector<Real> k(count);
        for (size_t i = 0; i < count; ++i) {
            check.Throw_If_Stopped();
            k[i] = table.K_Of(i);
        }
        std::vector<uint32_t> by_k = Order_By_K(k, check);
        Count_Pairs(table, k, by_k, check);
        Keep_Lines_2(table, k, std::move(by_k));
    } catch (const cStopped&) {
        return {};
    }
    table.Checkpoints.reserve(count / table.Stride + 2);
    uint64_t before = 0;
    for (size_t i = 0; i < count; ++i) {
        if (i % table.Stride == 0) {
            table.Checkpoints.push_back(before);
        }
        before += table.Pairs[i];
    }
    table.Checkpoints.push_back(before);
    return table;
}

// Each range's share of `size` by its evaluated pairs: floors, then the largest remainders.
std::vector<uint64_t> Shares_Of(const std::vector<uint64_t>& totals, uint64_t size)
{
    std::vector<uint64_t> shares(totals.size(), 0);
    cUint128 all = 0;
    for (const uint64_t total : totals) {
        all += total;
    }
    if (all == 0 || size == 0) {
        return shares;
    }
    std::vector<cUint128> remainders(totals.size());
    uint64_t given = 0;
    for (size_t r = 0; r < totals.size(); ++r) {
        const cUint128 scaled = static_cast<cUint128>(size) * totals[r];
        shares[r] = static_cast<uint64_t>(scaled / all);
        remainders[r] = scaled % all;
        given += shares[r];
    }
    std::vector<size_t> order(totals.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return remainders[a] > remainders[b]; });
    for (size_t i = 0; given < size; ++i, ++given) {
        ++shares[order[i]];
    }
    return shares;
}

// Draws the range's share `block` at a time: each block's indices in the order of the draw,
// sorted, handed to `visit` as pairs. The same draws on every call. False when a stop (or
// `visit`) ended it early.
template <class Real, class tVisit>
bool Draw_From(const cRange_Table<Real>& table, uint64_t share, uint64_t seed, size_t range_index,
               uint64_t block, std::stop_token stop, const tVisit& visit)
{
    if (share == 0 || table.Total() == 0) {
        return true;
    }
    std::seed_seq seeds{static_cast<uint32_t>(seed), static_cast<uint32_t>(seed >> 32),
                        static_cast<uint32_t>(range_index)};
    std::mt19937_64 generator(seeds);
    block = std::max<uint64_t>(block, 1);
    std::vector<uint64_t> indices;
    indices.reserve(static_cast<size_t>(std::min(block, share)));
    cStop_Check check(stop);
    for (uint64_t drawn = 0; drawn < share;) {
        indices.resize(static_cast<size_t>(std::min(block, share - drawn)));
        drawn += indices.size();
        for (uint64_t& index : indices) {
            if (check.Stopped()) {
                return false;
            }
            index = Uniform_Below(generator, table.Total());
        }
        std::sort(indices.begin(), indices.end());
        // Line 1 and its pairs [first, first + Pairs[line1]) of the range's order.
        size_t line1 = 0;
        uint64_t first = 0;
        cLine_Point line1_point = table.Point(0);
        for (const uint64_t index : indices) {
            if (index >= first + table.Pairs[line1]) {
                // From the last checkpoint at or below the index when it lies beyond the next.
                const size_t next = line1 / table.Stride + 1;
                if (next + 1 < table.Checkpoints.size() && index >= table.Checkpoints[next]) {
                    const size_t checkpoint = static_cast<size_t>(
                        std::upper_bound(table.Checkpoints.begin() + static_cast<ptrdiff_t>(next),
                                         table.Checkpoints.end() - 1, index) -
                        table.Checkpoints.begin() - 1);
                    line1 = checkpoint * table.Stride;
                    first = table.Checkpoints[checkpoint];
                }
                while (index >= first + table.Pairs[line1]) {
                    first += table.Pairs[line1];
                    ++line1;
                }
                line1_point = table.Point(line1);
            }
            const uint64_t rank = index - first;
            const size_t failing_begin = table.Failing_Begin[line1];
            const size_t position =
                rank < failing_begin ? rank : rank + (table.Sorted.size() - table.Pairs[line1]);
            if (!visit(cSampled_Pair{line1_point, table.Point(table.Sorted[position])})) {
                return false;
            }
        }
    }
    return true;
}

// Runs `work(r)` for every range on a thread of its own; rethrows the first failure. A thread
// that cannot be started ends it with that failure, once those started have ended.
template <class tWork> void On_Threads(size_t count, const tWork& work)
{
    std::vector<std::exception_ptr> failures(count);
    std::vector<std::thread> threads;
    threads.reserve(count);
    std::exception_ptr start_failure;
    for (size_t r = 0; r < count && !start_failure; ++r) {
        try {
            threads.emplace_back([&, r] {
                try {
                    work(r);
                } catch (...) {
                    failures[r] = std::current_exception();
                }
            });
        } catch (...) {
            start_failure = std::current_exception();
        }
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    if (start_failure) {
        std::rethrow_exception(start_failure);
    }
    for (const std::exception_ptr& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
}

// The ranges' tables and shares of the draw; the tables are empty after a stop.
template <class Real> struct cDraw_Plan {
    std::vector<cRange_Table<Real>> Tables;
    std::vector<uint64_t> Shares;
};

template <class Real>
cDraw_Plan<Real> Plan_Of(const cQuestion& question, std::span<const cSample_Range> ranges,
                         uint64_t size, std::stop_token stop)
{
    cDraw_Plan<Real> plan;
    plan.Tables.resize(ranges.size());
    On_Threads(ranges.size(),
               [&](size_t r) { plan.Tables[r] = Table_Of<Real>(question, ranges[r], stop); });
    std::vector<uint64_t> totals(ranges.size());
    for (size_t r = 0; r < ranges.size(); ++r) {
        totals[r] = plan.Tables[r].Total();
    }
    plan.Shares = Shares_Of(totals, size);
    return plan;
}

// One pair's errors: formula 1's and formula 2's in ulps, and the nearer formula in X and Y.
struct cPair_Errors {
    double Formula_1;
    double Formula_2;
    int Nearer_X;
    int Nearer_Y;
};

double Ulps_Of(const cFormula_Truth& truth)
{
    const double x = truth.X_Error.Ulps.value_or(0.0);
    const double y = truth.Y_Error.Ulps.value_or(0.0);
    return x > y ? x : y;
}

template <class Real> cPair_Errors Errors_Of(const cSampled_Pair& pair)
{
    const auto line_of = [](const cLine_Point& p) {
        cLine_Of<Real> line(static_cast<Real>(p.X1), static_cast<Real>(p.Y1),
                            static_cast<Real>(p.X2), static_cast<Real>(p.Y2));
        line.Calc_K_B(false);
        return line;
    };
    const cLine_Of<Real> line1 = line_of(pair.Line_1);
    const cLine_Of<Real> line2 = line_of(pair.Line_2);
    const cIntersection_Of<Real> at = Intersect(line1.K, line1.B, line2.K, line2.B);
    cPair_Case<Real> sample_case;
    sample_case.Line_1 = {line1.X1, line1.Y1, line1.X2, line1.Y2};
    sample_case.Line_2 = {line2.X1, line2.Y1, line2.X2, line2.Y2};
    sample_case.Xa = at.Xa;
    sample_case.Ya = at.Ya;
    sample_case.Xb = at.Xb;
    sample_case.Yb = at.Yb;
    const cPair_Truth truth = Pair_Truth<Real>(sample_case);
    return {Ulps_Of(truth.Formula_1), Ulps_Of(truth.Formula_2), truth.Nearer_X, truth.Nearer_Y};
}

void Add_Nearer(cNearer& nearer, int formula)
{
    if (formula == 1) {
        ++nearer.Formula_1;
    } else if (formula == 2) {
        ++nearer.Formula_2;
    } else {
        ++nearer.Tie;
    }
}

// One formula's zeros, binades and maximum, added pair by pair and range by range.
void Add_Error(cFormula_Errors& errors, double error)
{
    if (!errors.Max || error > *errors.Max) {
        errors.Max = error;
    }
    if (error == 0.0) {
        ++errors.Zero;
        return;
    }
    int exponent = 0;
    std::frexp(error, &exponent);
    ++errors.Ulps[exponent - 1];
}

void Add_Errors(cFormula_Errors& into, const cFormula_Errors& from)
{
    into.Zero += from.Zero;
    for (const auto& [binade, count] : from.Ulps) {
        into.Ulps[binade] += count;
    }
    if (from.Max && (!into.Max || *from.Max > *into.Max)) {
        into.Max = from.Max;
    }
}

void Add_Nearers(cNearer& into, const cNearer& from)
{
    into.Formula_1 += from.Formula_1;
    into.Formula_2 += from.Formula_2;
    into.Tie += from.Tie;
}

// The search for one formula's median, the value of rank (count - 1) / 2 among its errors, over
// passes of the same draws. Errors are not negative, so their bits order them as their values
// do. A pass looks at the errors whose bits above Shift are Prefix: it keeps them when they are
// few enough, else counts them by their next bits; the bucket that holds the rank is the next
// pass's. A bucket of one value needs no further pass.
class cMedian_Search {
public:
    cMedian_Search(uint64_t count, uint64_t collected)
        : Count(count), Rank(count == 0 ? 0 : (count - 1) / 2), Collecting(count <= collected)
    {
        Done = count == 0;
        Prepare();
    }

    bool Finished() const { return Done; }
    bool Collecting_Now() const { return !Done && Collecting; }
    std::optional<double> Median() const
    {
        return Done && Count != 0 ? Value : std::optional<double>();
    }

    // Looks at one error of the pass; `kept` is the range thread's own list.
    void Offer(double error, std::vector<double>& kept)
    {
        if (Done) {
            return;
        }
        const uint64_t bits = Bits_Of(error);
        if (Shift < 64 && bits >> Shift != Prefix) {
            return;
        }
        if (Collecting) {
            kept.push_back(error);
            return;
        }
        cBucket& bucket = Buckets[(bits >> Sub_Shift()) & Bucket_Mask()];
        bucket.Count.fetch_add(1, std::memory_order_relaxed);
        uint64_t low = bucket.Low.load(std::memory_order_relaxed);
        while (bits < low &&
               !bucket.Low.compare_exchange_weak(low, bits, std::memory_order_relaxed)) {
        }
        uint64_t high = bucket.High.load(std::memory_order_relaxed);
        while (bits > high &&
               !bucket.High.compare_exchange_weak(high, bits, std::memory_order_relaxed)) {
        }
    }

    // After the pass (its threads joined): the median, or the bucket of the next pass.
    void Conclude(std::vector<std::vector<double>>& kept, uint64_t collected)
    {
        if (Done) {
            return;
        }
        if (Collecting) {
            std::vector<double> values;
            size_t total = 0;
            for (const std::vector<double>& range : kept) {
                total += range.size();
            }
            values.reserve(total);
            for (std::vector<double>& range : kept) {
                values.insert(values.end(), range.begin(), range.end());
                range = {};
            }
            if (Rank >= values.size()) {
                throw std::logic_error("the sample's median was lost between its passes");
            }
            std::nth_element(values.begin(), values.begin() + static_cast<ptrdiff_t>(Rank),
                             values.end());
            Value = values[Rank];
            Done = true;
            return;
        }
        uint64_t below = 0;
        for (size_t b = 0; b < Buckets.size(); ++b) {
            const uint64_t in_bucket = Buckets[b].Count.load(std::memory_order_relaxed);
            if (Rank < below + in_bucket) {
                const uint64_t low = Buckets[b].Low.load(std::memory_order_relaxed);
                if (low == Buckets[b].High.load(std::memory_order_relaxed)) {
                    Value = std::bit_cast<double>(low);
                    Done = true;
                } else {
                    Prefix = (Shift < 64 ? Prefix << (Shift - Sub_Shift()) : 0) | b;
                    Shift = Sub_Shift();
                    Rank -= below;
                    Count = in_bucket;
                    Collecting = Count <= collected;
                    Prepare();
                }
                return;
            }
            below += in_bucket;
        }
        throw std::logic_error("the sample's median was lost between its passes");
    }

private:
    struct cBucket {
        std::atomic<uint64_t> Count{0};
        std::atomic<uint64_t> Low{UINT64_MAX};
        std::atomic<uint64_t> High{0};
    };
    static constexpr int Bucket_Bits = 20;

    // +0 for either zero, so that both order first.
    static uint64_t Bits_Of(double error)
    {
        return error == 0.0 ? 0 : std::bit_cast<uint64_t>(error);
    }
    int Sub_Shift() const { return Shift > Bucket_Bits ? Shift - Bucket_Bits : 0; }
    uint64_t Bucket_Mask() const { return (uint64_t{1} << (Shift - Sub_Shift())) - 1; }
    void Prepare()
    {
        Buckets = Done || Collecting ? std::vector<cBucket>()
                                     : std::vector<cBucket>(size_t{1} << (Shift - Sub_Shift()));
    }

    uint64_t Count;
    uint64_t Rank;
    bool Collecting;
    bool Done = false;
    int Shift = 64;
    uint64_t Prefix = 0;
    double Value = 0;
    std::vector<cBucket> Buckets;
};

// What one range's thread adds up in the first pass.
struct cRange_Sums {
    uint64_t Size = 0;
    cFormula_Errors Formula_1;
    cFormula_Errors Formula_2;
    cNearer Nearer_X;
    cNearer Nearer_Y;
};

template <class Real>
std::optional<cSample> Sample_In(const cQuestion& question, std::span<const cSample_Range> ranges,
                                 uint64_t size, uint64_t seed, std::stop_token stop,
                                 std::atomic<uint64_t>* measured, cSample_Limits limits)
{
    if (stop.stop_requested()) {
        return std::nullopt;
    }
    cSample sample;
    sample.Seed = seed;
    if (size == 0) {
        return sample; // no draw: no table to build
    }
    const cDraw_Plan<Real> plan = Plan_Of<Real>(question, ranges, size, stop);
    if (stop.stop_requested()) {
        return std::nullopt;
    }
    uint64_t drawn = 0;
    for (size_t r = 0; r < ranges.size(); ++r) {
        drawn += plan.Tables[r].Total() == 0 ? 0 : plan.Shares[r];
    }
    std::array<cMedian_Search, 2> medians = {cMedian_Search(drawn, limits.Collected),
                                             cMedian_Search(drawn, limits.Collected)};
    std::vector<cRange_Sums> sums(ranges.size());
    for (bool first_pass = true; first_pass || !medians[0].Finished() || !medians[1].Finished();
         first_pass = false) {
        std::array<std::vector<std::vector<double>>, 2> kept;
        for (size_t f = 0; f < kept.size(); ++f) {
            kept[f].resize(ranges.size());
            // A first pass that keeps every error knows how many each range gives.
            if (first_pass && medians[f].Collecting_Now()) {
                for (size_t r = 0; r < ranges.size(); ++r) {
                    kept[f][r].reserve(plan.Tables[r].Total() == 0 ? 0 : plan.Shares[r]);
                }
            }
        }
        On_Threads(ranges.size(), [&](size_t r) {
            cRange_Sums& range_sums = sums[r];
            Draw_From(plan.Tables[r], plan.Shares[r], seed, r, limits.Block, stop,
                      [&](const cSampled_Pair& pair) {
                          // A pair's truth takes some microseconds: a stop is seen within one.
                          if (stop.stop_requested()) {
                              return false;
                          }
                          const cPair_Errors errors = Errors_Of<Real>(pair);
                          if (first_pass) {
                              ++range_sums.Size;
                              Add_Error(range_sums.Formula_1, errors.Formula_1);
                              Add_Error(range_sums.Formula_2, errors.Formula_2);
                              Add_Nearer(range_sums.Nearer_X, errors.Nearer_X);
                              Add_Nearer(range_sums.Nearer_Y, errors.Nearer_Y);
                          }
                          medians[0].Offer(errors.Formula_1, kept[0][r]);
                          medians[1].Offer(errors.Formula_2, kept[1][r]);
                          if (measured) {
                              measured->fetch_add(1, std::memory_order_relaxed);
                          }
                          return true;
                      });
        });
        if (stop.stop_requested()) {
            return std::nullopt;
        }
        for (size_t f = 0; f < medians.size(); ++f) {
            medians[f].Conclude(kept[f], limits.Collected);
        }
    }
    for (const cRange_Sums& range_sums : sums) {
        sample.Size += range_sums.Size;
        Add_Errors(sample.Formula_1, range_sums.Formula_1);
        Add_Errors(sample.Formula_2, range_sums.Formula_2);
        Add_Nearers(sample.Nearer_X, range_sums.Nearer_X);
        Add_Nearers(sample.Nearer_Y, range_sums.Nearer_Y);
    }
    sample.Formula_1.Median = medians[0].Median();
    sample.Formula_2.Median = medians[1].Median();
    return sample;
}

template <class Real>
std::vector<std::vector<cSampled_Pair>> Draw_In(const cQuestion& question,
                                                std::span<const cSample_Range> ranges,
                                                uint64_t size, uint64_t seed, uint64_t block)
{
    const cDraw_Plan<Real> plan = Plan_Of<Real>(question, ranges, size, {});
    std::vector<std::vector<cSampled_Pair>> pairs(ranges.size());
    On_Threads(ranges.size(), [&](size_t r) {
        Draw_From(plan.Tables[r], plan.Shares[r], seed, r, block, {},
                  [&](const cSampled_Pair& pair) {
                      pairs[r].push_back(pair);
                      return true;
                  });
    });
    return pairs;
}

} // namespace

std::vector<std::vector<cSampled_Pair>> Draw_Pairs(const cQuestion& question,
                                                   std::span<const cSample_Range> ranges,
                                                   uint64_t size, uint64_t seed,
                                                   cSample_Limits limits)
{
    return With_Precision(question.Precision, [&]<class Real>(Real) {
        return Draw_In<Real>(question, ranges, size, seed, limits.Block);
    });
}

std::optional<cSample> Sample_Pairs(const cQuestion& question,
                                    std::span<const cSample_Range> ranges, uint64_t size,
                                    uint64_t seed, std::stop_token stop,
                                    std::atomic<uint64_t>* measured, cSample_Limits limits)
{
    return With_Precision(question.Precision, [&]<class Real>(Real) {
        return Sample_In<Real>(question, ranges, size, seed, stop, measured, limits);
    });
}

cSample Sample_Pairs(const cQuestion& question, std::span<const cSample_Range> ranges,
                     uint64_t size, uint64_t seed, cSample_Limits limits)
{
    // Nothing can stop it: there is always a sample.
    return *Sample_Pairs(question, ranges, size, seed, {}, nullptr, limits);
}

uint64_t Sample_Bytes(const cQuestion& question, std::span<const cSample_Range> ranges,
                      uint64_t size)
{
    if (size == 0) {
        return 0;
    }
    return With_Precision(question.Precision, [&]<class Real>(Real) {
        using cTable = cRange_Table<Real>;
        const uint64_t values = question.Grid.Values;
        const cSample_Limits limits;
        uint64_t building = 0;
        uint64_t drawing = 0;
        uint64_t drawing_ranges = 0;
        for (const cSample_Range& range : ranges) {
            const uint64_t passes = range.End > range.Begin
                                        ? (range.End - range.Begin - 1) / question.Grid.Step + 1
                                        : 0;
            const uint64_t lines = passes * values * values * values;
            drawing_ranges += lines > 0 ? 1 : 0;
            // Every line's X2 apart, per pass, and the thread's own stack and small blocks.
            const uint64_t fixed =
                passes * values * sizeof(typename decltype(cTable::X2)::value_type) +
                (uint64_t{1} << 16);
            // Built: the lines 2 by K, each line 1's failing run and pairs, the checkpoints.
            const uint64_t table =
                lines * (sizeof(typename decltype(cTable::Sorted)::value_type) +
                         sizeof(typename decltype(cTable::Failing_Begin)::value_type) +
                         sizeof(typename decltype(cTable::Pairs)::value_type)) +
                (lines / cTable::Stride + 2) *
                    sizeof(typename decltype(cTable::Checkpoints)::value_type);
            // While it is built, every line's K beside them.
            building += fixed + table + lines * sizeof(Real);
            drawing += fixed + table;
        }
        // A block of draws for each range that draws (its share, when smaller).
        drawing += std::min(drawing_ranges * limits.Block, size) * sizeof(uint64_t);
        // The errors kept, both formulas' by range and one formula's whole list: when all are
        // kept the ranges' lists are sized at once; a later pass's grow by doubling. Then the
        // counts of the passes that narrow the medians down.
        if (size <= limits.Collected) {
            drawing += 3 * size * sizeof(double);
        } else {
            drawing += 5 * limits.Collected * sizeof(double) +
                       2 * (uint64_t{1} << 20) * 3 * sizeof(uint64_t);
        }
        return std::max(building, drawing);
    });
}

uint32_t Sample_Passes(uint64_t size)
{
    return size > cSample_Limits{}.Collected ? 2 : 1;
}

cSample_Job::cSample_Job(const cQuestion& question, std::vector<cSample_Range> ranges,
                         uint64_t size, uint64_t seed)
    : Size(size),
      Thread([this, question, ranges = std::move(ranges), size, seed](std::stop_token stop) {
          try {
              Result = Sample_Pairs(question, ranges, size, seed, stop, &Measured);
          } catch (...) {
              Failure = std::current_exception();
          }
          // Release: the result (or the failure) is written before the end is seen.
          Finished.store(true, std::memory_order_release);
      })
{
}

cSample_Job::~cSample_Job()
{
    // The jthread asks its thread to stop and joins it; the ranges' threads end with it.
    Stop();
}

bool cSample_Job::Done() const
{
    return Finished.load(std::memory_order_acquire);
}

void cSample_Job::Stop()
{
    Thread.request_stop();
}

uint32_t cSample_Job::Percent() const
{
    if (Size == 0) {
        return 0;
    }
    if (Done()) {
        return 100;
    }
    const uint64_t measured = Measured.load(std::memory_order_relaxed);
    const cUint128 expected = static_cast<cUint128>(Size) * Sample_Passes(Size);
    return static_cast<uint32_t>(std::min<cUint128>(measured * cUint128{100} / expected, 99));
}

std::optional<cSample> cSample_Job::Take()
{
    if (Thread.joinable()) {
        Thread.join();
    }
    if (Failure) {
        std::rethrow_exception(Failure);
    }
    return std::move(Result);
}

} // namespace run
