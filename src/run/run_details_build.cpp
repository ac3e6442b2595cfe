/*
 * Turns the workers' lists of worst entries into a run's details: one case list per worker, a
 * merged list for the run, and an exact truth for each case. Build_Run_Details copies entries into
 * cases through Case_Of, then hands the filled details to Add_Truths. That picks the run's
 * precision and recomputes each case's lines from its coordinates, so the truth judges values of
 * that precision.
 */
#include "run/run_details_build.h"

#include "core/line.h"
#include "core/precision.h"
#include "search/intersection.h"

#include <exception>

namespace run {
using namespace core;
using namespace search;

namespace {

// The case stores only the line's points, so K and B are computed again in Real before the exact
// layer sees them.
template <class Real> cLine_Truth Truth_Of_Line(const cTop_Case& c)
{
    cLine_Of<Real> line(static_cast<Real>(c.Coordinates[0]), static_cast<Real>(c.Coordinates[1]),
                        static_cast<Real>(c.Coordinates[2]), static_cast<Real>(c.Coordinates[3]));
    line.Calc_K_B(false);
    return Line_Truth(cLine_Case<Real>{line.X1, line.Y1, line.X2, line.Y2, line.K, line.B});
}

template <class Real> cPair_Truth Truth_Of_Pair(const cTop_Case& c)
{
    auto real = [&](size_t i) { return static_cast<Real>(c.Coordinates[i]); };
    cLine_Of<Real> line1(real(0), real(1), real(2), real(3));
    cLine_Of<Real> line2(real(4), real(5), real(6), real(7));
    line1.Calc_K_B(false);
    line2.Calc_K_B(false);
    const cIntersection_Of<Real> at = Intersect(line1.K, line1.B, line2.K, line2.B);
    return Pair_Truth(cPair_Case<Real>{{line1.X1, line1.Y1, line1.X2, line1.Y2},
                                       {line2.X1, line2.Y1, line2.X2, line2.Y2},
                                       at.Xa,
                                       at.Ya,
                                       at.Xb,
                                       at.Yb});
}

template <class Real> void Add_Truth(cTop_Case& c, cMode mode)
{
    // A case the exact layer cannot take (none that a sweep lists) keeps no truth rather than
    // ending the run's report.
    try {
        if (mode == cMode::Lines) {
            c.Line_Truth = Truth_Of_Line<Real>(c);
        } else {
            c.Pair_Truth = Truth_Of_Pair<Real>(c);
        }
    } catch (const std::exception&) {
    }
}

cTop_Case Case_Of(const cTop_Entry& entry, uint32_t worker, cMode mode, cMeasure measure)
{
    cTop_Case c;
    c.Deviation = entry.Deviation;
    const bool pairs = mode == cMode::Intersections;
    c.Formula = pairs ? entry.Formula : 0;
    c.Axis = pairs ? entry.Axis : 0;
    // Only a pair measured by something other than its deviation takes its rational from Exact;
    // lines use Deviation under every measure.
    c.Rational = pairs && measure != cMeasure::Deviation ? Exact_Value(entry.Exact)
                                                         : Exact_Value(entry.Deviation);
    c.Worker = worker;
    const size_t count = mode == cMode::Lines ? 4 : 10;
    c.Coordinates.assign(entry.Coordinates.begin(), entry.Coordinates.begin() + count);
    return c;
}

} // namespace

void Add_Truths(cRun_Details& details)
{
    auto add = [&](cTop_Case& c) {
        // The lambda's Real argument only carries the type that matches the question's precision.
        With_Precision(details.Question.Precision,
                       [&]<class Real>(Real) { Add_Truth<Real>(c, details.Mode); });
    };
    for (cTop_Case& c : details.Top_Cases) {
        add(c);
    }
    for (std::vector<cTop_Case>& list : details.Worker_Top) {
        for (cTop_Case& c : list) {
            add(c);
        }
    }
}

cRun_Details Build_Run_Details(cMode mode, const cQuestion& question, bool partial, uint32_t top,
                               std::span<const std::vector<cTop_Entry>> lists,
                               std::span<const uint32_t> numbers)
{
    cRun_Details details;
    details.Mode = mode;
    details.Question = question;
    details.Partial = partial;
    details.Top = top;
    for (size_t w = 0; w < lists.size(); ++w) {
        std::vector<cTop_Case> cases;
        for (const cTop_Entry& entry : lists[w]) {
            cases.push_back(Case_Of(entry, numbers[w], mode, question.Measure));
        }
        // Added even when the list is empty, so that index w stays the worker's slot.
        details.Worker_Top.push_back(std::move(cases));
    }
    // Worker is a slot, not a Number: with numbers {1, 3}, an entry from slot 1 gets Worker 3.
    for (const cMerged_Entry& merged : Merge_Top_Lists(lists, top, mode == cMode::Intersections)) {
        details.Top_Cases.push_back(
            Case_Of(merged.Entry, numbers[merged.Worker], mode, question.Measure));
    }
    // Must come after both lists are filled, as it visits only the cases already there.
    Add_Truths(details);
    return details;
}

} // namespace run
