// Worst-T lists: the list itself, both engines against a straightforward enumeration of every
// pair, the lines sweep, several worker counts (overlapping ranges included) and a cancel.

#include "run/run_search.h"
#include "search/intersection.h"
#include "search/shared_state.h"
#include "search/top_list.h"
#include "support/pair_records.h"
#include "support/recording_display.h"
#include "support/recording_services.h"
#include "support/same_bits.h"
#include "support/test_request.h"
#include "support/worker.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace search;
using namespace run;

namespace {

cTop_Entry Entry(long double deviation, uint64_t point, long double key = 0.0L)
{
    cTop_Entry entry;
    entry.Deviation = deviation;
    entry.Point = point;
    entry.Key = {key, 0.0L, 0.0L, 0.0L};
    entry.Coordinates[0] = static_cast<long double>(point);
    return entry;
}

std::vector<uint64_t> Points_Of(const std::vector<cTop_Entry>& entries)
{
    std::vector<uint64_t> points;
    points.reserve(entries.size());
    for (const cTop_Entry& entry : entries) {
        points.push_back(entry.Point);
    }
    return points;
}

TEST(TopList, KeepsTheLargestInSweepOrderOnTies)
{
    cTop_List list(3, false);
    for (const cTop_Entry& entry :
         {Entry(0.25L, 0), Entry(0.5L, 1), Entry(0.0L, 2), Entry(0.25L, 3), Entry(0.5L, 4),
          Entry(0.25L, 5), Entry(0.125L, 6)}) {
        list.Offer(entry);
    }
    EXPECT_EQ(Points_Of(list.Entries()), (std::vector<uint64_t>{1, 4, 0}));
    EXPECT_EQ(list.Floor(), 0.25L);
}

TEST(TopList, SameSituationListedOnceTheEarliestStays)
{
    cTop_List list(3, true);
    // Offered out of sweep order, as the fast engine finds them: point 2 repeats point 7's key.
    list.Offer(Entry(0.5L, 7, 1.0L));
    list.Offer(Entry(0.25L, 5, 2.0L));
    list.Offer(Entry(0.5L, 2, 1.0L));
    list.Offer(Entry(0.5L, 9, 1.0L));
    list.Offer(Entry(0.125L, 8, 3.0L));
    EXPECT_EQ(Points_Of(list.Entries()), (std::vector<uint64_t>{2, 5, 8}));
    // -0 and +0 are different keys.
    cTop_List signs(3, true);
    signs.Offer(Entry(0.5L, 0, 0.0L));
    signs.Offer(Entry(0.5L, 1, -0.0L));
    EXPECT_EQ(signs.Entries().size(), 2u);
}

TEST(TopList, MergeOrdersByWorkerOnTiesAndListsACaseOnce)
{
    // Lines: worker 2 swept line 0 as well (overlapping ranges).
    const std::vector<std::vector<cTop_Entry>> lists = {
        {Entry(0.5L, 0), Entry(0.25L, 1)}, {Entry(0.5L, 0), Entry(0.5L, 3), Entry(0.125L, 4)}};
    const std::vector<cMerged_Entry> merged = Merge_Top_Lists(lists, 3, false);
    ASSERT_EQ(merged.size(), 3u);
    EXPECT_EQ(merged[0].Worker, 0u);
    EXPECT_EQ(merged[1].Worker, 1u);
    EXPECT_EQ(merged[1].Entry.Point, 3u);
    EXPECT_EQ(merged[2].Entry.Point, 1u);
}

// A pair of the straightforward enumeration.
struct cFound {
    long double Deviation;
    uint8_t Formula;
    std::array<long double, 10> Coordinates;
    std::array<long double, 4> Key;
};

// Every pair of [begin, end) written out from the grid (no bounds, no tables, no ordering
// tricks): lines 1 in sweep order, each against every line 2 of the range; the T largest by
// deviation, ties in sweep order, a pair with the K and B of one listed before left out.
template <class Real>
std::vector<cFound> Enumerated_Top(const cQuestion& question, cRange range, uint32_t count,
                                   uint32_t& duplicates)
{
    std::vector<cLine_Of<Real>> lines;
    for (uint64_t x1 = range.Begin; x1 < range.End; x1 += question.Grid.Step) {
        std::vector<cLine_Point> points;
        Line1_Points_Of_Pass(question.Grid, static_cast<long double>(x1), points);
        for (const cLine_Point& p : points) {
            cLine_Of<Real> line(static_cast<Real>(p.X1), static_cast<Real>(p.Y1),
                                static_cast<Real>(p.X2), static_cast<Real>(p.Y2));
            line.Calc_K_B(false);
            lines.push_back(line);
        }
    }
    struct cPair {
        long double Deviation;
        uint32_t Line1, Line2;
    };
    std::vector<cPair> pairs;
    for (uint32_t i = 0; i < lines.size(); ++i) {
        for (uint32_t j = 0; j < lines.size(); ++j) {
            if (Compare_Real<Real>(lines[i].K, lines[j].K, false) < 0 ||
                Compare_Real<Real>(lines[j].K, Real{0}, false) < 0) {
                continue;
            }
            const auto at = Intersect(lines[i].K, lines[i].B, lines[j].K, lines[j].B);
            const Real dx = Abs_Of(static_cast<Real>(at.Xa - at.Xb));
            const Real dy = Abs_Of(static_cast<Real>(at.Ya - at.Yb));
            const long double larger = std::max(dx, dy);
            if (larger > 0) {
                pairs.push_back({larger, i, j});
            }
        }
    }
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const cPair& a, const cPair& b) { return a.Deviation > b.Deviation; });
    std::vector<cFound> found;
    for (const cPair& pair : pairs) {
        if (found.size() == count) {
            break;
        }
        const cLine_Of<Real>& l1 = lines[pair.Line1];
        const cLine_Of<Real>& l2 = lines[pair.Line2];
        const std::array<long double, 4> key = {l1.K, l1.B, l2.K, l2.B};
        if (std::any_of(found.begin(), found.end(), [&](const cFound& f) {
                return std::equal(key.begin(), key.end(), f.Key.begin(), Same_Bits);
            })) {
            ++duplicates;
            continue;
        }
        const auto at = Intersect(l1.K, l1.B, l2.K, l2.B);
        const Real dx = Abs_Of(static_cast<Real>(at.Xa - at.Xb));
        const Real dy = Abs_Of(static_cast<Real>(at.Ya - at.Yb));
        const bool second = dy > dx;
        found.push_back({pair.Deviation,
                         static_cast<uint8_t>(second ? 2 : 1),
                         {l1.X1, l1.Y1, l1.X2, l1.Y2, l2.X1, l2.Y1, l2.X2, l2.Y2,
                          second ? at.Xb : at.Xa, second ? at.Yb : at.Ya},
                         key});
    }
    return found;
}

void Expect_Same_List(const std::vector<cTop_Entry>& actual, const std::vector<cFound>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t r = 0; r < actual.size(); ++r) {
        SCOPED_TRACE("rank " + std::to_string(r + 1));
        EXPECT_TRUE(Same_Bits(actual[r].Deviation, expected[r].Deviation))
            << Hex(actual[r].Deviation) << " against " << Hex(expected[r].Deviation);
        EXPECT_EQ(actual[r].Formula, expected[r].Formula);
        for (size_t i = 0; i < 10; ++i) {
            EXPECT_TRUE(Same_Bits(actual[r].Coordinates[i], expected[r].Coordinates[i]))
                << "coordinate " << i;
        }
    }
}

cWorker_Ptr Worker_For(cRun_State& run, const cQuestion& question, cMode mode,
                       cIntersection_Engine engine, cRange range, uint32_t top)
{
    cWorker_Ptr worker = Make_Worker(run, question, mode, range.Begin, range.End, engine);
    worker->Settings.Top_Count = top;
    return worker;
}

class TopLists : public ::testing::Test {
protected:
    cTest_Run Run;
};

// Both engines, both precisions, several T and worker counts (9 workers on 8 values overlap).
TEST_F(TopLists, BothEnginesListWhatEveryPairGives)
{
    uint32_t duplicates = 0;
    const cGrid grid{8, 16200000};
    for (cPrecision precision : {cPrecision::Extended_64, cPrecision::Double_53}) {
        const cQuestion question{precision, grid};
        for (uint32_t workers : {3u, 9u}) {
            const float part = Part_Size_Float_For(grid, workers);
            for (uint32_t d = 0; d < workers; d += 4) {
                const cRange range = Partition(grid, d, workers, part);
                // The T largest are the first T of the 400 largest.
                const std::vector<cFound> most =
                    precision == cPrecision::Double_53
                        ? Enumerated_Top<double>(question, range, 400, duplicates)
                        : Enumerated_Top<long double>(question, range, 400, duplicates);
                {
                    for (uint32_t top : {1u, 7u, 400u}) {
                        SCOPED_TRACE(std::to_string(static_cast<int>(precision)) + " bits, " +
                                     "worker " + std::to_string(d) + " of " +
                                     std::to_string(workers) + ", T " + std::to_string(top));
                        const std::vector<cFound> expected(
                            most.begin(), most.begin() + static_cast<std::ptrdiff_t>(
                                                             std::min<size_t>(top, most.size())));
                        for (cIntersection_Engine engine :
                             {cIntersection_Engine::Reference, cIntersection_Engine::Fast}) {
                            auto worker = Worker_For(Run.State, question, cMode::Intersections,
                                                     engine, range, top);
                            Run_To_End(*worker);
                            Expect_Same_List(worker->Results.Top.Entries(), expected);
                            if (!expected.empty()) {
                                // The first entry is the worker's worst case.
                                EXPECT_TRUE(Same_Bits(worker->Results.Top.Entries()[0].Deviation,
                                                      worker->Results.Deviation_Max));
                                EXPECT_TRUE(
                                    Same_Bits(worker->Results.Top.Entries()[0].Coordinates[8],
                                              worker->Results.X12));
                            }
                        }
                    }
                }
            }
        }
    }
    // Identical pairs were among the largest, so leaving them out was tested.
    EXPECT_GT(duplicates, 0u);
}
} // namespace

namespace {

// Chosen line-1 points of the default grid, among them the 14-worker run's worst case whose
// deviation of 1/16 many pairs share: the ten largest of both engines, ties and all.
TEST_F(TopLists, DefaultGridChosenPointsBothEnginesAgree)
{
    const cRange range{90720000, 101520000}; // worker 11 of 14
    std::vector<cLine_Point> pass;
    Line1_Points_Of_Pass(cGrid{}, 90720000.0L, pass);
    std::vector<cLine_Point> points;
    for (size_t i = 0; i < pass.size(); i += 9001) {
        points.push_back(pass[i]);
    }
    points.push_back({90720000.0L, 4320000.0L, 90720001.0L, 118800000.0L});
    points.push_back({90720000.0L, 8640000.0L, 90720001.0L, 125280000.0L});
    // Identical lines 1: the second repeats the first's K and B further on in sweep order.
    points.push_back({90720000.0L, 4320000.0L, 90720001.0L, 118800000.0L});

    std::vector<std::vector<cTop_Entry>> lists;
    for (cIntersection_Engine engine :
         {cIntersection_Engine::Reference, cIntersection_Engine::Fast}) {
        auto worker =
            Worker_For(Run.State, Default_Question, cMode::Intersections, engine, range, 10);
        worker->Reset_Top();
        ASSERT_TRUE(worker->Sweep_Intersections(points));
        worker->Finish_Top();
        lists.push_back(worker->Results.Top.Entries());
    }
    ASSERT_EQ(lists[0].size(), 10u);
    // Ties at the top: identical deviations of different pairs, in sweep order.
    EXPECT_EQ(lists[0][0].Deviation, 0.0625L);
    EXPECT_EQ(lists[0][3].Deviation, 0.0625L);
    std::vector<cFound> reference;
    for (const cTop_Entry& e : lists[0]) {
        reference.push_back({e.Deviation, e.Formula, e.Coordinates, e.Key});
    }
    Expect_Same_List(lists[1], reference);
    for (size_t i = 1; i < lists[0].size(); ++i) {
        for (size_t j = 0; j < i; ++j) {
            EXPECT_FALSE(Same_Case(lists[0][i], lists[0][j], true)) << i << " repeats " << j;
        }
    }
}

class DetailsDisplay : public cRecording_Display {
public:
    void Run_Details_Ready(const cRun_Details& details) override { Got.push_back(details); }
    std::vector<cRun_Details> Got;
};

class RunTopLists : public ::testing::Test {
protected:
    // A run of `workers` workers that lists its worst `top`.
    std::optional<cRun_Outcome> Run_Listing(cDisplay& form, cMode mode, uint32_t workers,
                                            uint32_t top)
    {
        Session_Slot.emplace(workers, 1000);
        cSeries_Request request = Test_Request(mode);
        request.Top_Count = top;
        return Run_Search(form, *Session_Slot, request);
    }
    cRecording_Services Services;
    DetailsDisplay Form;
    std::optional<cSession> Session_Slot;
};

std::vector<long double> Record_Coordinates(const cDeviation_Max_Global& record)
{
    return {record.X1, record.Y1, record.X2, record.Y2};
}

// The lines run with its worst five: the record first, the ties after it in sweep order, a
// truth for every case, each worker's list beside it.
TEST_F(RunTopLists, LinesRunListsTheWorstWithTruths)
{
    const std::optional<cRun_Outcome> outcome = Run_Listing(Form, cMode::Lines, 3, 5);
    ASSERT_TRUE(outcome);
    ASSERT_EQ(Form.Got.size(), 1u);
    const cRun_Details& details = Session_Slot->Last_Run_Details;
    EXPECT_FALSE(details.Partial);
    EXPECT_EQ(details.Top, 5u);
    ASSERT_EQ(details.Top_Cases.size(), 5u);
    ASSERT_EQ(details.Worker_Top.size(), 3u);
    const cDeviation_Max_Global record = outcome->Overall;
    EXPECT_EQ(details.Top_Cases[0].Deviation, record.Deviation);
    EXPECT_EQ(details.Top_Cases[0].Coordinates, Record_Coordinates(record));
    EXPECT_EQ(details.Top_Cases[0].Coordinates,
              (std::vector<long double>{127440000.0L, 69120000.0L, 8640000.0L, 69120001.0L}));
    for (size_t i = 1; i < details.Top_Cases.size(); ++i) {
        const cTop_Case& c = details.Top_Cases[i];
        const cTop_Case& before = details.Top_Cases[i - 1];
        EXPECT_LE(c.Deviation, before.Deviation);
        if (c.Deviation == before.Deviation && c.Worker == before.Worker) {
            // Sweep order: X1, then Y1, X2, Y2, each rising.
            EXPECT_TRUE(std::lexicographical_compare(before.Coordinates.begin(),
                                                     before.Coordinates.end(),
                                                     c.Coordinates.begin(), c.Coordinates.end()));
        }
    }
    for (const cTop_Case& c : details.Top_Cases) {
        ASSERT_TRUE(c.Line_Truth.has_value());
        EXPECT_FALSE(c.Pair_Truth.has_value());
        EXPECT_EQ(c.Formula, 0);
    }
    // The known line: K = -1/118800000 exactly.
    EXPECT_EQ(details.Top_Cases[0].Line_Truth->K, mpq_class(-1, 118800000));
    for (unsigned d = 0; d < 3; ++d) {
        ASSERT_EQ(details.Worker_Top[d].size(), 5u);
        EXPECT_EQ(details.Worker_Top[d][0].Deviation, Form.Finished_Deviation[d]);
        EXPECT_EQ(details.Worker_Top[d][0].Worker, d + 1);
    }
}

// 60 workers on 60 values: the last two both sweep X1 = 127,440,000, where the worst lines are;
// the run lists each line once, the second copy left out.
TEST_F(RunTopLists, OverlappingRangesListALineOnce)
{
    ASSERT_TRUE(Run_Listing(Form, cMode::Lines, 60, 20));
    const cRun_Details& details = Session_Slot->Last_Run_Details;
    ASSERT_EQ(details.Top_Cases.size(), 20u);
    ASSERT_FALSE(details.Worker_Top[58].empty());
    EXPECT_EQ(details.Worker_Top[58][0].Coordinates, details.Worker_Top[59][0].Coordinates);
    for (size_t i = 0; i < details.Top_Cases.size(); ++i) {
        for (size_t j = 0; j < i; ++j) {
            EXPECT_NE(details.Top_Cases[i].Coordinates, details.Top_Cases[j].Coordinates)
                << i << " repeats " << j;
        }
    }
    EXPECT_EQ(details.Top_Cases[0].Worker, 59u);
}

// A cancelled intersections run lists what it examined, marked partial, with the default list of
// one entry per worker for T = 1.
TEST_F(RunTopLists, CancelledRunIsPartial)
{
    for (uint32_t top : {1u, 10u}) {
        SCOPED_TRACE(top);
        DetailsDisplay form;
        unsigned pumps = 0;
        // Cancelled once the workers have examined pairs for a while.
        const auto start = std::chrono::steady_clock::now();
        form.On_Process_Messages = [this, &pumps, start] {
            if (++pumps > 3 &&
                std::chrono::steady_clock::now() - start > std::chrono::milliseconds(200)) {
                Button_CancelClick(*Session_Slot);
            }
        };
        ASSERT_TRUE(Run_Listing(form, cMode::Intersections, 3, top));
        ASSERT_EQ(form.Got.size(), 1u);
        const cRun_Details& details = form.Got[0];
        EXPECT_TRUE(details.Partial);
        EXPECT_LE(details.Top_Cases.size(), top);
        ASSERT_EQ(details.Worker_Top.size(), 3u);
        for (unsigned d = 0; d < 3; ++d) {
            const std::vector<cTop_Case>& list = details.Worker_Top[d];
            EXPECT_LE(list.size(), top);
            // What the worker examined: its list starts with the worst case its row shows.
            const long double shown = form.Finished_Deviation[d];
            if (shown > 0.0L) {
                ASSERT_FALSE(list.empty());
                EXPECT_EQ(list[0].Deviation, shown);
            } else {
                EXPECT_TRUE(list.empty());
            }
            for (size_t i = 1; i < list.size(); ++i) {
                EXPECT_LE(list[i].Deviation, list[i - 1].Deviation);
            }
            for (const cTop_Case& c : list) {
                EXPECT_TRUE(c.Pair_Truth.has_value());
                EXPECT_TRUE(c.Formula == 1 || c.Formula == 2);
                EXPECT_EQ(c.Coordinates.size(), 10u);
            }
        }
    }
}

} // namespace
