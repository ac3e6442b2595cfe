/*
 * Holds the details of the latest run in one object that the functions at the end share.
 * Begin_Run_Details clears it and makes a row per worker, Keep_Worker_Details copies a worker's
 * worst case into its row, and End_Run_Details computes the truths and picks the run's own case.
 * They must be called in that order, since the later steps read the mode, the question and the
 * rows set by the first. No lock guards the object, so calls and readers must not overlap.
 */
#include "core/line.h"
#include "run/run_details_store.h"
#include "run/run_search.h"
#include "search/intersection.h"
#include "search/shared_state.h"

#include <cmath>
#include <stdexcept>

namespace {

cRun_Details Details;

template <cRun_Real tReal> cLine_Case<tReal> Computed_Line(const long double* point)
{
    cLine_Of<tReal> line(static_cast<tReal>(point[0]), static_cast<tReal>(point[1]),
                         static_cast<tReal>(point[2]), static_cast<tReal>(point[3]));
    line.Calc_K_B(false);
    return {line.X1, line.Y1, line.X2, line.Y2, line.K, line.B};
}

template <cRun_Real tReal> void Fill_Truth(cTop_Case& top_case, int32_t mode)
{
    const long double* c = top_case.Coordinates.data();
    if (mode == 0) {
        top_case.Line_Truth = Line_Truth(Computed_Line<tReal>(c));
        return;
    }
    const cLine_Case<tReal> line_1 = Computed_Line<tReal>(c);
    const cLine_Case<tReal> line_2 = Computed_Line<tReal>(c + 4);
    const cIntersection_Of<tReal> point = Intersect(line_1.K, line_1.B, line_2.K, line_2.B);
    const tReal x_deviation = std::fabs(point.Xa - point.Xb);
    const tReal y_deviation = std::fabs(point.Ya - point.Yb);
    // The formula whose two results for a coordinate lie further apart is not told by the
    // deviation alone, so it is worked out again here: 0.25 in X and 0.5 in Y give 2, and equal
    // deviations give 1.
    top_case.Formula = y_deviation > x_deviation ? 2 : 1;
    top_case.Pair_Truth = Pair_Truth(cPair_Case<tReal>{{line_1.X1, line_1.Y1, line_1.X2, line_1.Y2},
                                                       {line_2.X1, line_2.Y1, line_2.X2, line_2.Y2},
                                                       point.Xa,
                                                       point.Ya,
                                                       point.Xb,
                                                       point.Yb});
}

// A worker's worst case as a list of one.
cTop_Case Worst_Case_Of(const cThread_Deviation_Lines& worker, int32_t mode)
{
    cTop_Case top_case;
    top_case.Deviation = worker.Deviation_Max;
    top_case.Worker = static_cast<uint32_t>(worker.Number);
    if (mode == 0) {
        top_case.Coordinates = {worker.X1_Deviation_Max, worker.Y1_Deviation_Max,
                                worker.X2_Deviation_Max, worker.Y2_Deviation_Max};
    } else {
        for (size_t f = 1; f < cPair_Record::Fields.size(); ++f) {
            top_case.Coordinates.push_back(worker.*cPair_Record::Fields[f]);
        }
    }
    return top_case;
}

// The truth of a case, where its coordinates make lines (a worker that measured nothing holds
// zeros, which make none).
void Fill_Truth(cTop_Case& top_case, int32_t mode, const cQuestion& question)
{
    // Only a domain error is taken to mean that there is no truth; other exceptions leave
    // End_Run_Details.
    try {
        if (question.Precision == cPrecision::Double_53) {
            Fill_Truth<double>(top_case, mode);
        } else {
            Fill_Truth<long double>(top_case, mode);
        }
    } catch (const std::domain_error&) {
        top_case.Line_Truth.reset();
        top_case.Pair_Truth.reset();
    }
}

} // namespace

// The reference is to the shared object itself: the next Begin_Run_Details empties what it shows,
// so a caller that needs the details longer must copy them.
const cRun_Details& Last_Run_Details()
{
    return Details;
}

void Begin_Run_Details(int32_t mode, const cQuestion& question, uint32_t count)
{
    Details = cRun_Details{};
    Details.Mode = mode;
    Details.Question = question;
    Details.Top = Top_Count;
    // A row that is never kept stays an empty list, which End_Run_Details passes over.
    Details.Worker_Top.resize(count);
    Details.Worker_Analysis.resize(count);
}

void Keep_Worker_Details(unsigned row, const cThread_Deviation_Lines& worker)
{
    if (row < Details.Worker_Top.size()) {
        // Replaces the row's list, so a second call for the same row does not add a case.
        Details.Worker_Top[row] = {Worst_Case_Of(worker, Details.Mode)};
    }
}

const cRun_Details& End_Run_Details(bool partial)
{
    Details.Partial = partial;
    // After the run's timing: the truths.
    for (std::vector<cTop_Case>& list : Details.Worker_Top) {
        for (cTop_Case& top_case : list) {
            Fill_Truth(top_case, Details.Mode, Details.Question);
        }
    }
    // The run's list: the first worst case of the lowest-numbered worker.
    const cTop_Case* worst = nullptr;
    for (const std::vector<cTop_Case>& list : Details.Worker_Top) {
        // The strict comparison keeps the earlier row on a tie: deviations 3, 5, 5 choose row 1.
        if (!list.empty() && (worst == nullptr || list.front().Deviation > worst->Deviation)) {
            worst = &list.front();
        }
    }
    if (worst != nullptr) {
        // Copied after the truths were filled in, so the run's case carries its truth without a
        // second computation.
        Details.Top_Cases = {*worst};
    }
    return Details;
}
