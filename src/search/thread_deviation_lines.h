#pragma once

#include "core/line.h"
#include "core/question.h"
#include "platform/thread.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

class cFast_Intersections;

// How a worker sweeps the intersections mode: the reference sweep as written, or the fast engine
// that gives the same results to the last bit by doing less work.
enum class cIntersection_Engine : uint8_t { Reference, Fast };

// Line 1's points as the pair step sees them, after line 1's X nudge.
struct cLine_Point {
    long double X1;
    long double Y1;
    long double X2;
    long double Y2;
};

// Grid constants of the sweep.
inline constexpr long double Grid_Bound = 129600000.0L; // exclusive bound of Y1, X2, Y2
inline constexpr long double Inner_Progress_R = 0x848f8b47fc452609p-90L; // nearest 1/129,600,000

// Progress over the X1 range: 100 - ((End - X1) * 100 / (End - Begin)), in extended precision in
// that order, truncated toward zero; floor(100 i / n) for the i-th of n values.
uint32_t Outer_Percent(long double x1, uint32_t begin, uint32_t end);
// Progress of line 2's Y1: 100 - ((129,600,000 - Y1) * 100 * R), in that order, truncated toward
// zero; floor(5k / 3) for Y1 = k * 2,160,000.
uint32_t Inner_Percent(long double y1);

// The line-1 points of the X1 pass at `x1` in sweep order, with line 1's X nudge: Y1, X2, Y2
// over the grid of step `discrete`, X2 moved by 1 from X1 upward. Replaces `points`.
void Line1_Points_Of_Pass(long double x1, uint32_t discrete, std::vector<cLine_Point>& points);

// One worker of a run: sweeps the lines (Mode 0) or the pairs of lines (Mode 1) whose first X1 is
// in [Begin, End), keeps its worst case, merges it into Deviation_Max_Global, publishes its
// results, clears Busy and parks until its owner destroys it.
class cThread_Deviation_Lines : public platform::cThread {
public:
    int32_t Mode = 99999;
    int32_t Number = 99999;
    // 1 from before the start until every result is published; cleared with release.
    std::atomic<uint8_t> Busy{0};
    int64_t Time_Begin = 0;
    int64_t Time_End = 0;
    uint32_t Begin = 0;
    uint32_t End = 0;
    uint32_t Discrete = 0;
    std::atomic<uint32_t> Percent{0};
    std::atomic<uint32_t> Percent_Inner{0};
    long double Deviation_Max = 0.0L;
    long double X1_Deviation_Max = 0.0L;
    long double Y1_Deviation_Max = 0.0L;
    long double X2_Deviation_Max = 0.0L;
    long double Y2_Deviation_Max = 0.0L;
    long double X1_Line1 = 0.0L;
    long double Y1_Line1 = 0.0L;
    long double X2_Line1 = 0.0L;
    long double Y2_Line1 = 0.0L;
    long double X1_Line2 = 0.0L;
    long double Y1_Line2 = 0.0L;
    long double X2_Line2 = 0.0L;
    long double Y2_Line2 = 0.0L;
    long double X12 = 0.0L;
    long double Y12 = 0.0L;
    // Set by the owner before the start; the lines mode ignores it.
    cIntersection_Engine Engine = cIntersection_Engine::Reference;
    // The run's question, set by the owner before the start (Discrete is its grid's step).
    cQuestion Question;
    // Published with Busy: some deviation went over the tolerance; how many of the checks did,
    // where that is known (the lines mode, and the default question); the lines mode's report
    // text of its first failing line in sweep order (empty when none).
    bool Over_Tolerance = false;
    uint64_t Over_Tolerance_Count = 0;
    bool Over_Tolerance_Count_Known = false;
    std::string First_Error_Text;
    // An unexpected error (a failed allocation, say) ended the sweep early; published with the
    // results by the clearing of Busy.
    bool Failed = false;

    explicit cThread_Deviation_Lines(bool create_suspended);
    ~cThread_Deviation_Lines() override;

    // Sweeps every line 2 of [Begin, End) against each of `points` in turn, exactly as the full
    // sweep's pair step would at those points of line 1, with the selected engine, updating
    // Deviation_Max and the ten coordinates. Returns false when a cancel stopped it. Runs on the
    // calling thread; for tests and benchmarks that reach deep pairs without a whole sweep.
    bool Sweep_Intersections(std::span<const cLine_Point> points);
    // The same with the reference pair step whatever the engine.
    bool Sweep_Intersections_Reference(std::span<const cLine_Point> points);

    // The pair step: line 2 over [Begin, End) against line 1 as it stands (K1 and B1 are computed
    // here). Returns false when a cancel stopped it.
    bool Pair_Step(cLine& line1, cLine& line2);

protected:
    void Execute() override;

private:
    void Sweep(cLine& line1, cLine& line2);
    bool Sweep_Fast_Pass(cLine& line1);
    void Line_Step(cLine& line1);
    void Merge(const cLine* line1);
    void Check_Fpu();
    void Report_Unexpected_Error(const char* what);
    void Record(const cLine& line1, const cLine& line2, long double deviation, long double x12,
                long double y12);

    std::unique_ptr<cFast_Intersections> Fast;
    std::vector<cLine_Point> Pass_Points;
};
