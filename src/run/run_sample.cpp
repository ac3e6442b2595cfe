#include "run/run_sample.h"

#include "core/compare_long_double.h"
#include "core/line.h"
#include "core/precision.h"
#include "exact/truth.h"
#include "search/intersection.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <numeric>
#include <random>
#include <stop_token>
#include <thread>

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

// One range's lines in sweep order (lines 1 and lines 2 are the same set), their K, the lines
// that pass the slope test against zero sorted by K, and the evaluated pairs before each line 1.
template <class Real> struct cRange_Table {
    std::vector<cLine_Point> Lines;
    std::vector<Real> K;
    std::vector<uint32_t> Sorted;
    std::vector<Real> Sorted_K;
    std::vector<uint64_t> Prefix;

    uint64_t Total() const { return Prefix.empty() ? 0 : Prefix.back(); }

    // Lines 2 at sorted positions [first, second) fail the test against line 1's K: fl(K1 - K2)
    // falls as K2 rises, so those within the tolerance of K1 are one run.
    std::pair<size_t, size_t> Failing(Real k1) const
    {
        const Real tolerance = static_cast<Real>(Tolerance);
        const auto above = std::partition_point(Sorted_K.begin(), Sorted_K.end(), [&](Real k2) {
            const Real diff = k1 - k2;
            return diff > tolerance;
        });
        const auto below = std::partition_point(above, Sorted_K.end(), [&](Real k2) {
            const Real diff = k1 - k2;
            return diff >= -tolerance;
        });
        return {static_cast<size_t>(above - Sorted_K.begin()),
                static_cast<size_t>(below - Sorted_K.begin())};
    }
};

// A stopped build leaves the table empty (no pairs to draw); the caller sees the stop itself.
template <class Real>
cRange_Table<Real> Table_Of(const cQuestion& question, cSample_Range range, std::stop_token stop)
{
    cRange_Table<Real> table;
    std::vector<cLine_Point> pass;
    for (uint64_t x1 = range.Begin; x1 < range.End; x1 += question.Grid.Step) {
        if (stop.stop_requested())
            return {};
        Line1_Points_Of_Pass(question.Grid, static_cast<long double>(x1), pass);
        table.Lines.insert(table.Lines.end(), pass.begin(), pass.end());
    }
    const size_t count = table.Lines.size();
    table.K.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const cLine_Point& p = table.Lines[i];
        cLine_Of<Real> line(static_cast<Real>(p.X1), static_cast<Real>(p.Y1),
                            static_cast<Real>(p.X2), static_cast<Real>(p.Y2));
        line.Calc_K_B(false);
        table.K[i] = line.K;
    }
    if (stop.stop_requested())
        return {};
    // By K, the sweep order among equal K.
    std::vector<std::pair<Real, uint32_t>> keyed(count);
    for (size_t i = 0; i < count; ++i)
        keyed[i] = {table.K[i], static_cast<uint32_t>(i)};
    std::sort(keyed.begin(), keyed.end());
    std::vector<uint32_t> by_k(count);
    for (size_t i = 0; i < count; ++i)
        by_k[i] = keyed[i].second;
    keyed = {};
    if (stop.stop_requested())
        return {};
    // Lines 2: those that pass the pair step's test against zero, as written.
    for (const uint32_t i : by_k)
        if (!(Compare_Real<Real>(table.K[i], static_cast<Real>(0), false) < 0))
            table.Sorted.push_back(i);
    table.Sorted_K.reserve(table.Sorted.size());
    for (const uint32_t i : table.Sorted)
        table.Sorted_K.push_back(table.K[i]);
    // fl(K1 - K2) also rises with K1: over the lines 1 by K both ends of the failing run only
    // move up, the same ends the binary searches of Failing find.
    const Real tolerance = static_cast<Real>(Tolerance);
    const size_t lines_2 = table.Sorted_K.size();
    std::vector<uint64_t> pairs_of(count);
    size_t above = 0;
    size_t below = 0;
    for (const uint32_t i : by_k) {
        const Real k1 = table.K[i];
        while (above<lines_2&& static_cast<Real>(k1 - table.Sorted_K[above])> tolerance)
            ++above;
        below = std::max(below, above);
        while (below < lines_2 && static_cast<Real>(k1 - table.Sorted_K[below]) >= -tolerance)
            ++below;
        pairs_of[i] = lines_2 - (below - above);
    }
    table.Prefix.resize(count + 1);
    table.Prefix[0] = 0;
    for (size_t i = 0; i < count; ++i)
        table.Prefix[i + 1] = table.Prefix[i] + pairs_of[i];
    return table;
}

// Each range's share of `size` by its evaluated pairs: floors, then the largest remainders.
std::vector<uint64_t> Shares_Of(const std::vector<uint64_t>& totals, uint64_t size)
{
    std::vector<uint64_t> shares(totals.size(), 0);
    cUint128 all = 0;
    for (const uint64_t total : totals)
        all += total;
    if (all == 0 || size == 0)
        return shares;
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
    for (size_t i = 0; given < size; ++i, ++given)
        ++shares[order[i]];
    return shares;
}

// A stop ends the draw early with the pairs so far, which the caller discards.
template <class Real>
std::vector<cSampled_Pair> Draw_From(const cRange_Table<Real>& table, uint64_t share, uint64_t seed,
                                     size_t range_index, std::stop_token stop)
{
    std::vector<cSampled_Pair> pairs;
    if (share == 0 || table.Total() == 0)
        return pairs;
    std::seed_seq seeds{static_cast<uint32_t>(seed), static_cast<uint32_t>(seed >> 32),
                        static_cast<uint32_t>(range_index)};
    std::mt19937_64 generator(seeds);
    std::vector<uint64_t> indices(share);
    for (size_t i = 0; i < indices.size(); ++i) {
        if (i % 65536 == 0 && stop.stop_requested())
            return pairs;
        indices[i] = Uniform_Below(generator, table.Total());
    }
    std::sort(indices.begin(), indices.end());
    if (stop.stop_requested())
        return pairs;
    pairs.reserve(share);
    size_t line1 = 0;
    std::pair<size_t, size_t> failing = table.Failing(table.K[0]);
    for (const uint64_t index : indices) {
        if (index >= table.Prefix[line1 + 1]) {
            line1 = static_cast<size_t>(
                std::upper_bound(table.Prefix.begin() + static_cast<ptrdiff_t>(line1),
                                 table.Prefix.end(), index) -
                table.Prefix.begin() - 1);
            failing = table.Failing(table.K[line1]);
        }
        const uint64_t rank = index - table.Prefix[line1];
        const size_t position =
            rank < failing.first ? rank : rank + (failing.second - failing.first);
        pairs.push_back({table.Lines[line1], table.Lines[table.Sorted[position]]});
    }
    return pairs;
}

// Runs `work(r)` for every range on a thread of its own; rethrows the first failure.
template <class tWork> void On_Threads(size_t count, const tWork& work)
{
    std::vector<std::exception_ptr> failures(count);
    std::vector<std::thread> threads;
    threads.reserve(count);
    for (size_t r = 0; r < count; ++r)
        threads.emplace_back([&, r] {
            try {
                work(r);
            } catch (...) {
                failures[r] = std::current_exception();
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}

// A stop leaves the pairs drawn so far (maybe none): the caller discards them.
template <class Real>
std::vector<std::vector<cSampled_Pair>>
Draw_In(const cQuestion& question, std::span<const cSample_Range> ranges, uint64_t size,
        uint64_t seed, std::vector<cRange_Table<Real>>& tables, std::stop_token stop)
{
    tables.resize(ranges.size());
    On_Threads(ranges.size(),
               [&](size_t r) { tables[r] = Table_Of<Real>(question, ranges[r], stop); });
    if (stop.stop_requested())
        return std::vector<std::vector<cSampled_Pair>>(ranges.size());
    std::vector<uint64_t> totals(ranges.size());
    for (size_t r = 0; r < ranges.size(); ++r)
        totals[r] = tables[r].Total();
    const std::vector<uint64_t> shares = Shares_Of(totals, size);
    std::vector<std::vector<cSampled_Pair>> pairs(ranges.size());
    On_Threads(ranges.size(), [&](size_t r) {
        pairs[r] = Draw_From(tables[r], shares[r], seed, r, stop);
        tables[r] = cRange_Table<Real>{};
    });
    return pairs;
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
    if (formula == 1)
        ++nearer.Formula_1;
    else if (formula == 2)
        ++nearer.Formula_2;
    else
        ++nearer.Tie;
}

// Binades, median (the lower one of an even count) and maximum of one formula's errors.
cFormula_Errors Formula_Errors_Of(std::vector<double>& errors)
{
    cFormula_Errors result;
    for (const double error : errors) {
        if (error == 0.0) {
            ++result.Zero;
            continue;
        }
        int exponent = 0;
        std::frexp(error, &exponent);
        ++result.Ulps[exponent - 1];
    }
    if (errors.empty())
        return result;
    const size_t middle = (errors.size() - 1) / 2;
    std::nth_element(errors.begin(), errors.begin() + static_cast<ptrdiff_t>(middle), errors.end());
    result.Median = errors[middle];
    result.Max = *std::max_element(errors.begin(), errors.end());
    return result;
}

template <class Real>
std::optional<cSample> Sample_In(const cQuestion& question, std::span<const cSample_Range> ranges,
                                 uint64_t size, uint64_t seed, std::stop_token stop,
                                 std::atomic<uint64_t>* measured)
{
    std::vector<cRange_Table<Real>> tables;
    const std::vector<std::vector<cSampled_Pair>> pairs =
        Draw_In<Real>(question, ranges, size, seed, tables, stop);
    std::vector<std::vector<cPair_Errors>> errors(ranges.size());
    On_Threads(ranges.size(), [&](size_t r) {
        errors[r].reserve(pairs[r].size());
        for (const cSampled_Pair& pair : pairs[r]) {
            // A pair's truth takes some microseconds: a stop is seen within one of them.
            if (stop.stop_requested())
                return;
            errors[r].push_back(Errors_Of<Real>(pair));
            if (measured)
                measured->fetch_add(1, std::memory_order_relaxed);
        }
    });
    if (stop.stop_requested())
        return std::nullopt;
    cSample sample;
    sample.Seed = seed;
    std::vector<double> formula_1;
    std::vector<double> formula_2;
    for (const std::vector<cPair_Errors>& range_errors : errors) {
        for (const cPair_Errors& pair : range_errors) {
            formula_1.push_back(pair.Formula_1);
            formula_2.push_back(pair.Formula_2);
            Add_Nearer(sample.Nearer_X, pair.Nearer_X);
            Add_Nearer(sample.Nearer_Y, pair.Nearer_Y);
        }
    }
    sample.Size = formula_1.size();
    sample.Formula_1 = Formula_Errors_Of(formula_1);
    sample.Formula_2 = Formula_Errors_Of(formula_2);
    return sample;
}

} // namespace

std::vector<std::vector<cSampled_Pair>> Draw_Pairs(const cQuestion& question,
                                                   std::span<const cSample_Range> ranges,
                                                   uint64_t size, uint64_t seed)
{
    return With_Precision(question.Precision, [&]<class Real>(Real) {
        std::vector<cRange_Table<Real>> tables;
        return Draw_In<Real>(question, ranges, size, seed, tables, {});
    });
}

std::optional<cSample> Sample_Pairs(const cQuestion& question,
                                    std::span<const cSample_Range> ranges, uint64_t size,
                                    uint64_t seed, std::stop_token stop,
                                    std::atomic<uint64_t>* measured)
{
    return With_Precision(question.Precision, [&]<class Real>(Real) {
        return Sample_In<Real>(question, ranges, size, seed, stop, measured);
    });
}

cSample Sample_Pairs(const cQuestion& question, std::span<const cSample_Range> ranges,
                     uint64_t size, uint64_t seed)
{
    // Nothing can stop it: there is always a sample.
    return *Sample_Pairs(question, ranges, size, seed, {}, nullptr);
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
    if (Size == 0)
        return 0;
    const uint64_t measured = Measured.load(std::memory_order_relaxed);
    return static_cast<uint32_t>(std::min<uint64_t>(measured, Size) * 100 / Size);
}

std::optional<cSample> cSample_Job::Take()
{
    if (Thread.joinable())
        Thread.join();
    if (Failure)
        std::rethrow_exception(Failure);
    return std::move(Result);
}
