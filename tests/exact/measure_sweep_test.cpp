// The error measures of the intersections sweep against a straightforward enumeration with GMP's
// rationals: every pair the sweep evaluates, the measured formula's X and Y errors exactly, the
// record (strictly greater, X before Y), the worst-T list, the tally's binades and the count over
// the tolerance.
#include "exact/truth.h"
#include "search/intersection.h"
#include "support/worker.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <vector>

using namespace core;
using namespace search;
using namespace exact;

namespace {

// Held as long double for both precisions. The coordinates are whole numbers below 2^31, so
// converting them to double loses nothing.
struct cPoints {
    long double X1, Y1, X2, Y2;
};

// The lines of a sweep whose X1 lies in [begin, end), in sweep order, X2 nudged by 1 from X1 up.
std::vector<cPoints> Swept_Lines(const cGrid& grid, uint32_t begin, uint32_t end)
{
    // The nesting, with Y2 running fastest, defines the sweep order. The record and the list
    // settle equal errors by that order, so changing the loops would change the expected results.
    // Two X1 values of a 6-value grid give 2 * 6 * 6 * 6 = 432 lines.
    std::vector<cPoints> lines;
    const long double step = grid.Step;
    const long double bound = static_cast<long double>(grid.Extent());
    for (long double x1 = begin; x1 < end; x1 += step) {
        for (long double y1 = 0; y1 < bound; y1 += step) {
            for (long double x2 = 0; x2 < bound; x2 += step) {
                for (long double y2 = 0; y2 < bound; y2 += step) {
                    lines.push_back({x1, y1, x2 >= x1 ? x2 + 1 : x2, y2});
                }
            }
        }
    }
    return lines;
}

// One pair with the larger of its two errors. Axis is 1 for X and 2 for Y. Key holds K and B of
// both lines, by which repeated pairs are recognised, and Coordinates holds the eight point
// coordinates followed by the computed crossing.
struct cExpected_Entry {
    mpq_class Value;
    uint8_t Axis;
    size_t Order;
    std::array<long double, 4> Key;
    std::array<long double, 10> Coordinates;
};

// What a sweep has to report, gathered over all pairs of one enumeration. Worst starts at 0, so a
// pair without any error does not become the record.
struct cExpected {
    mpq_class Worst = 0;
    std::array<long double, 10> Coordinates{};
    uint8_t Axis = 0;
    std::vector<cExpected_Entry> Entries; // every pair with a value above 0
    std::map<int, uint64_t> Binades;
    uint64_t Zeros = 0;
    uint64_t Over_Half = 0;
    // Each heat-map cell's worst (row-major by Y1 then X1), -1 where no pair has one.
    std::vector<mpq_class> Cells;
};

// The value must be above 0: for 0 the first loop would lower the exponent without end. Enumerate
// counts zeros separately before it gets here.
int Binade(const mpq_class& value)
{
    // floor(log2(value)) for value > 0.
    long e = static_cast<long>(mpz_sizeinbase(value.get_num_mpz_t(), 2)) -
             static_cast<long>(mpz_sizeinbase(value.get_den_mpz_t(), 2));
    // The power 2^k as a rational. The bit count GMP takes is unsigned, so a negative k goes into
    // the denominator as -k.
    auto power = [](long k) {
        mpq_class p(1);
        if (k >= 0) {
            mpz_mul_2exp(p.get_num_mpz_t(), p.get_num_mpz_t(), static_cast<mp_bitcnt_t>(k));
        } else {
            mpz_mul_2exp(p.get_den_mpz_t(), p.get_den_mpz_t(), static_cast<mp_bitcnt_t>(-k));
        }
        return p;
    };
    // The difference of the bit lengths is a first guess that can be too high: 4/5 has 3 bits over
    // 3 bits, which gives 0, but 1 is above 4/5, so the result is -1.
    while (power(e) > value) {
        --e;
    }
    while (power(e + 1) <= value) {
        ++e;
    }
    return static_cast<int>(e);
}

// Runs through every pair without pruning. K, B and the crossing are computed in Real with the
// same line class and Intersect function as elsewhere, since their rounding is what is being
// measured; the truth and the bookkeeping use rationals, so no comparison here is rounded.
template <class Real>
cExpected Enumerate(const cGrid& grid, const std::vector<cPoints>& lines_1,
                    const std::vector<cPoints>& lines_2, cMeasure measure)
{
    cExpected expected;
    // -1 is below any error, so the first pair of a cell replaces it, even one with an error of 0.
    expected.Cells.assign(size_t{grid.Values} * grid.Values, mpq_class(-1));
    const bool second = measure == cMeasure::Error_2;
    auto computed = [](const cPoints& p) {
        cLine_Of<Real> line(static_cast<Real>(p.X1), static_cast<Real>(p.Y1),
                            static_cast<Real>(p.X2), static_cast<Real>(p.Y2));
        // Without the check, Calc_K_B sets K and B and shows no boxes.
        line.Calc_K_B(false);
        return line;
    };
    // The second lines recur for each first line, so their computed and exact forms are prepared
    // once, under the same index as lines_2.
    std::vector<cLine_Of<Real>> computed_2;
    std::vector<cExact_Line> exact_2;
    for (const cPoints& p : lines_2) {
        computed_2.push_back(computed(p));
        exact_2.push_back(Exact_Line(p.X1, p.Y1, p.X2, p.Y2));
    }
    size_t order = 0;
    for (const cPoints& p1 : lines_1) {
        const cLine_Of<Real> line_1 = computed(p1);
        const cExact_Line exact_1 = Exact_Line(p1.X1, p1.Y1, p1.X2, p1.Y2);
        for (size_t j = 0; j < lines_2.size(); ++j, ++order) {
            const cLine_Of<Real>& line_2 = computed_2[j];
            // Skips a pair when either divisor is at most 0.5 in size. The test uses the computed
            // slopes, not the exact ones, so the two precisions may evaluate different pairs.
            if (!(std::fabs(line_1.K - line_2.K) > 0.5 && std::fabs(line_2.K) > 0.5)) {
                continue;
            }
            const cIntersection_Of<Real> at = Intersect(line_1.K, line_1.B, line_2.K, line_2.B);
            // The letters a and b mark the two formulas: Xa and Ya come from the first, Xb and Yb
            // from the second.
            const Real x = second ? at.Xb : at.Xa;
            const Real y = second ? at.Yb : at.Ya;
            const cExact_Point truth = Exact_Intersection(exact_1, exact_2[j]);
            const mpq_class error_x = abs(Exact_Value(x) - truth.X);
            const mpq_class error_y = abs(Exact_Value(y) - truth.Y);
            const cPoints& p2 = lines_2[j];
            const std::array<long double, 10> coordinates = {p1.X1, p1.Y1, p1.X2, p1.Y2, p2.X1,
                                                             p2.Y1, p2.X2, p2.Y2, x,     y};
            if (error_x > expected.Worst) {
                expected.Worst = error_x;
                expected.Coordinates = coordinates;
                expected.Axis = 1;
            }
            // Compares with a record that the same pair's X may just have raised. Errors of 1/8 in
            // X and 1/4 in Y end with axis 2, while equal errors leave axis 1.
            if (error_y > expected.Worst) {
                expected.Worst = error_y;
                expected.Coordinates = coordinates;
                expected.Axis = 2;
            }
            // Equal errors count as X, in line with the record.
            const bool y_larger = error_y > error_x;
            const mpq_class& larger = y_larger ? error_y : error_x;
            // Counts coordinates and not pairs: a pair adds 0, 1 or 2.
            expected.Over_Half += (error_x > mpq_class(1, 2)) + (error_y > mpq_class(1, 2));
            // Row Y1 / step, column X1 / step. With 6 values of step 21,600,000, a Y1 of
            // 43,200,000 and an X1 of 21,600,000 give 2 * 6 + 1 = 13.
            mpq_class& cell = expected.Cells[static_cast<size_t>(p1.Y1) / grid.Step * grid.Values +
                                             static_cast<size_t>(p1.X1) / grid.Step];
            cell = std::max(cell, larger);
            // An exact pair is counted here and stays out of the binades and the worst list.
            if (larger == 0) {
                ++expected.Zeros;
                continue;
            }
            ++expected.Binades[Binade(larger)];
            expected.Entries.push_back({larger,
                                        static_cast<uint8_t>(y_larger ? 2 : 1),
                                        order,
                                        {line_1.K, line_1.B, line_2.K, line_2.B},
                                        coordinates});
        }
    }
    return expected;
}

// The T largest, equal ones in sweep order, a pair with the key and value of a listed one once.
std::vector<cExpected_Entry> Top_Of(std::vector<cExpected_Entry> entries, size_t count)
{
    // The sort has to be stable: entries arrive in sweep order, and equal values must keep it.
    std::stable_sort(
        entries.begin(), entries.end(),
        [](const cExpected_Entry& a, const cExpected_Entry& b) { return a.Value > b.Value; });
    std::vector<cExpected_Entry> top;
    for (const cExpected_Entry& entry : entries) {
        if (top.size() >= count) {
            break;
        }
        // Different points can lie on the same two lines and then give the same K, B and error.
        // The first of them in sweep order stays, so its coordinates are the ones expected.
        // Repeats do not use up places, and the list ends up shorter than count when too few
        // distinct entries exist.
        const bool seen = std::any_of(top.begin(), top.end(), [&](const cExpected_Entry& listed) {
            return listed.Value == entry.Value && listed.Key == entry.Key;
        });
        if (!seen) {
            top.push_back(entry);
        }
    }
    return top;
}

// `value` is the Real nearest to `exact`.
template <class Real> void Expect_Nearest(long double value, const mpq_class& exact)
{
    const Real near = static_cast<Real>(value);
    // The value has to be a Real already: a long double with more than 53 significant bits would
    // change on the way through double.
    EXPECT_EQ(static_cast<long double>(near), value);
    const mpq_class distance = abs(Exact_Value(near) - exact);
    // For a value of 0 the neighbour below is 0 itself, so this check still holds for a heat-map
    // cell without error.
    EXPECT_LE(distance, abs(Exact_Value(std::nextafter(near, Real(0))) - exact));
    EXPECT_LE(distance, abs(Exact_Value(std::nextafter(near, Real(1e300))) - exact));
}

struct cSweep_Case {
    const char* Name;
    cGrid Grid;
    // The worker's range: X1 from this grid value, this many values (a worker of a partition
    // into several ranges).
    uint32_t First_Value;
    uint32_t X1_Values;
};

// The ranges sit at the start, in the middle and at the end of X1. In the second case X1 begins at
// 4 * 21,600,000 = 86,400,000 and ends at the extent of 129,600,000.
const cSweep_Case Sweep_Cases[] = {
    {"6 values, default extent, first of 3", {6, 21600000}, 0, 2},
    {"6 values, default extent, last of 3", {6, 21600000}, 4, 2},
    {"7 values near 2^31, first of 7", {7, 306783378}, 0, 1},
    {"7 values near 2^31, last of 7", {7, 306783378}, 6, 1},
    {"8 values, default extent, fourth of 8", {8, 16200000}, 3, 1},
};

// How a worker sweeps: the engine, T and the analysis with its tail's depth (0: off).
struct cRun_Case {
    cIntersection_Engine Engine;
    uint32_t Top;
    uint32_t Tail;
};

// A T of 1 keeps the record's pair alone, while 400 needs many smaller errors as well. The fast
// engine runs with the analysis off and with several tail depths, and has to find the same record
// and list each time.
const cRun_Case Run_Cases[] = {
    {cIntersection_Engine::Reference, 1, 3}, {cIntersection_Engine::Reference, 400, 3},
    {cIntersection_Engine::Fast, 1, 0},      {cIntersection_Engine::Fast, 400, 0},
    {cIntersection_Engine::Fast, 1, 1},      {cIntersection_Engine::Fast, 1, 6},
    {cIntersection_Engine::Fast, 400, 3},
};

// Real and precision must name the same type: the first drives the enumeration, the second the
// worker. One enumeration for each grid and measure serves all the run cases, as it depends on
// neither the engine nor the settings.
template <class Real> void Check_Sweeps(cPrecision precision)
{
    for (const cSweep_Case& sweep : Sweep_Cases) {
        const uint32_t begin = sweep.Grid.Step * sweep.First_Value;
        const uint32_t end = begin + sweep.Grid.Step * sweep.X1_Values;
        const std::vector<cPoints> lines = Swept_Lines(sweep.Grid, begin, end);
        for (cMeasure measure : {cMeasure::Error_1, cMeasure::Error_2}) {
            // The range's own lines are passed for both sides: a worker pairs lines whose X1
            // values both lie in its range.
            const cExpected expected = Enumerate<Real>(sweep.Grid, lines, lines, measure);
            // Also guarantees at least one binade, which the tally check below relies on when it
            // reads the last entry of the map.
            ASSERT_GT(expected.Worst, 0);
            for (const cRun_Case& how : Run_Cases) {
                const uint32_t top = how.Top;
                SCOPED_TRACE(std::string(sweep.Name) + ", formula " +
                             std::to_string(Measured_Formula(measure)) + ", T " +
                             std::to_string(top) + ", tail " + std::to_string(how.Tail) +
                             (how.Engine == cIntersection_Engine::Fast ? ", fast" : ", reference"));
                // A fresh state for each run. It is declared before the worker and so destroyed
                // after it.
                cTest_Run run;
                cWorker_Ptr worker = Make_Worker(run.State, {precision, sweep.Grid, measure},
                                                 cMode::Intersections, begin, end, how.Engine);
                // The settings have to be in place before the run starts.
                worker->Settings.Top_Count = top;
                worker->Settings.Analysis = how.Tail != 0;
                worker->Settings.Analysis_Tail = how.Tail;
                Run_To_End(*worker);

                // The record is compared as an exact value first; the rounded deviation alone
                // could not tell two close errors apart.
                EXPECT_EQ(Exact_Value(worker->Results.Measure_Max), expected.Worst);
                Expect_Nearest<Real>(worker->Results.Deviation_Max, expected.Worst);
                const std::array<long double, 10> coordinates = worker->Results.Coordinates();
                // Indexes 0 to 7 are the points of the two lines, 8 and 9 the measured formula's X
                // and Y.
                for (size_t i = 0; i < 10; ++i) {
                    EXPECT_EQ(coordinates[i], expected.Coordinates[i]) << "coordinate " << i;
                }
                EXPECT_EQ(worker->Results.Record_Formula, Measured_Formula(measure));
                EXPECT_EQ(worker->Results.Record_Axis, expected.Axis);
                EXPECT_EQ(worker->Results.Over_Tolerance, expected.Worst > mpq_class(1, 2));

                const std::vector<cExpected_Entry> list = Top_Of(expected.Entries, top);
                const std::vector<cTop_Entry>& entries = worker->Results.Top.Entries();
                // Stops the test on a wrong length, because the loop below indexes both lists up
                // to the expected one.
                ASSERT_EQ(entries.size(), list.size());
                for (size_t i = 0; i < list.size(); ++i) {
                    EXPECT_EQ(Exact_Value(entries[i].Exact), list[i].Value) << "rank " << i;
                    Expect_Nearest<Real>(entries[i].Deviation, list[i].Value);
                    EXPECT_EQ(entries[i].Axis, list[i].Axis) << "rank " << i;
                    EXPECT_EQ(entries[i].Formula, Measured_Formula(measure));
                    for (size_t c = 0; c < 10; ++c) {
                        EXPECT_EQ(entries[i].Coordinates[c], list[i].Coordinates[c])
                            << "rank " << i << ", coordinate " << c;
                    }
                }

                // The tally and the heat map are compared for runs with the analysis on, and the
                // tally is dereferenced just below.
                if (how.Tail == 0) {
                    continue;
                }
                const cDeviation_Tally& tally = *worker->Results.Tally;
                EXPECT_EQ(tally.Over_Tolerance, expected.Over_Half);
                // The reference counts every pair; the fast engine the tail's binades, from the
                // worst down its depth, exactly (what the analysis reports of them).
                const int worst = expected.Binades.rbegin()->first;
                // Begins one binade above the worst, which has to be empty. With a worst binade of
                // -11 and a tail of 3 it checks -10 down to -14.
                for (int binade = worst + 1; binade >= worst - static_cast<int>(how.Tail);
                     --binade) {
                    // Looks the binade up without inserting it: the expected values are constant
                    // and shared by the other runs, and a binade not found means a count of 0.
                    const auto found = expected.Binades.find(binade);
                    EXPECT_EQ(tally.Count_Of_Binade(binade),
                              found == expected.Binades.end() ? 0 : found->second)
                        << "binade " << binade;
                }
                if (how.Engine == cIntersection_Engine::Reference) {
                    EXPECT_EQ(tally.Zero(), expected.Zeros);
                    for (const auto& [binade, count] : expected.Binades) {
                        EXPECT_EQ(tally.Count_Of_Binade(binade), count) << "binade " << binade;
                    }
                }
                // The worker fills the columns of its own X1 values: for a start of 86,400,000 and
                // a step of 21,600,000 these are columns 4 and 5 of 6.
                const uint32_t first_column = begin / sweep.Grid.Step;
                for (size_t cell = 0; cell < expected.Cells.size(); ++cell) {
                    const long double found = worker->Results.Heat_Worst[cell];
                    if (cell % sweep.Grid.Values < first_column ||
                        cell % sweep.Grid.Values >= first_column + sweep.X1_Values) {
                        EXPECT_EQ(found, -1.0L) << "cell " << cell;
                    } else if (expected.Cells[cell] < 0) {
                        // Inside the range a cell can be empty too, when none of its pairs passes
                        // the slope tests; an exact pair would give 0 instead.
                        EXPECT_EQ(found, -1.0L) << "cell " << cell;
                    } else {
                        Expect_Nearest<Real>(found, expected.Cells[cell]);
                    }
                }
            }
        }
    }
}

TEST(MeasureSweep, EnginesMatchExactEnumerationAt64Bits)
{
    Check_Sweeps<long double>(cPrecision::Extended_64);
}

TEST(MeasureSweep, EnginesMatchExactEnumerationAt53Bits)
{
    Check_Sweeps<double>(cPrecision::Double_53);
}

// Worker 1 of 3 on the 10-value grid of step 12,960,000 (X1 of 0, 12,960,000 and 25,920,000):
// formula 1 is worst at 1/2048 (its Y, 2 ulps of 2^-12 from y* = 4,478,976,034,560,000),
// formula 2 at 1/17408, 8.5 times less, at another pair.
TEST(MeasureSweep, HandCheckedWorstsOfTheTenValueGrid)
{
    // The end of 38,880,000 used below is exclusive: it is three steps, so X1 takes the grid
    // values 0 to 2.
    const cGrid grid{10, 12960000};
    struct cCase {
        cMeasure Measure;
        mpq_class Worst;
        cIntersection_Engine Engine;
    };
    for (const cCase& c :
         {cCase{cMeasure::Error_1, mpq_class(1, 2048), cIntersection_Engine::Reference},
          cCase{cMeasure::Error_2, mpq_class(1, 17408), cIntersection_Engine::Reference},
          cCase{cMeasure::Error_1, mpq_class(1, 2048), cIntersection_Engine::Fast},
          cCase{cMeasure::Error_2, mpq_class(1, 17408), cIntersection_Engine::Fast}}) {
        cTest_Run run;
        cWorker_Ptr worker = Make_Worker(run.State, {cPrecision::Extended_64, grid, c.Measure},
                                         cMode::Intersections, 0, 38880000, c.Engine);
        Run_To_End(*worker);
        EXPECT_EQ(Exact_Value(worker->Results.Measure_Max), c.Worst);
        // Both formulas have their worst error in Y.
        EXPECT_EQ(worker->Results.Record_Axis, 2);
        if (c.Measure == cMeasure::Error_1) {
            const mpq_class y_star(mpz_class("4478976034560000"));
            // The record of formula 1 is checked through its computed Y: its distance from the
            // exact y* has to be the stated error again.
            EXPECT_EQ(abs(Exact_Value(worker->Results.Y12) - y_star), c.Worst);
        } else {
            // The slopes are 103,680,000 and -116,640,000, so x* = 9 * 25,920,001 / 17, and y* has
            // the denominator 17 as well. Long doubles near y*, about 1.42 * 10^15, are 2^-13
            // apart, and the nearest one is 8/17 of that away: 8 / (17 * 8192) = 1/17408.
            const std::array<long double, 8> pair = {0,        0,         1,        103680000,
                                                     25920000, 116640000, 25920001, 0};
            const std::array<long double, 10> coordinates = worker->Results.Coordinates();
            // Covers the eight point coordinates; the computed crossing after them is not compared
            // here.
            for (size_t i = 0; i < pair.size(); ++i) {
                EXPECT_EQ(coordinates[i], pair[i]) << "coordinate " << i;
            }
        }
    }
}

} // namespace
