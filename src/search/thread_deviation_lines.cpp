#include "search/thread_deviation_lines.h"

#include "platform/clock.h"
#include "platform/fpu.h"
#include "platform/message_box.h"
#include "search/fast_intersections.h"
#include "search/intersection.h"
#include "search/search_texts.h"
#include "search/shared_state.h"

#include <cstdio>
#include <exception>
#include <vector>

namespace {

// Truncates toward zero and stores as unsigned 32 bits; a progress value a rounding below 0
// is 0, not a wrapped number.
uint32_t Truncate_To_Unsigned(long double value)
{
    return static_cast<uint32_t>(static_cast<int64_t>(value));
}

} // namespace

uint32_t Outer_Percent(long double x1, uint32_t begin, uint32_t end)
{
    const long double range = static_cast<long double>(static_cast<uint32_t>(end - begin));
    long double progress = static_cast<long double>(end) - x1;
    progress = progress * 100.0L;
    progress = progress / range;
    progress = 100.0L - progress;
    return Truncate_To_Unsigned(progress);
}

uint32_t Inner_Percent(long double y1)
{
    long double progress = Grid_Bound - y1;
    progress = progress * 100.0L;
    progress = progress * Inner_Progress_R;
    progress = 100.0L - progress;
    return Truncate_To_Unsigned(progress);
}

cThread_Deviation_Lines::cThread_Deviation_Lines(bool create_suspended)
    : platform::cThread(create_suspended)
{
}

cThread_Deviation_Lines::~cThread_Deviation_Lines() = default;

void cThread_Deviation_Lines::Execute()
{
    Check_Fpu();
    Time_Begin = platform::Query_Performance_Counter();
    std::unique_ptr<cLine> line1;
    std::unique_ptr<cLine> line2;
    // An unexpected error (a failed allocation, say) must still end in a publication and a
    // cleared Busy: the owner waits for it.
    try {
        line1 = std::make_unique<cLine>(0.0L, 0.0L, 0.0L, 0.0L);
        line2 = std::make_unique<cLine>(0.0L, 0.0L, 0.0L, 0.0L);
        Sweep(*line1, *line2);
    } catch (const std::exception& error) {
        Failed = true;
        Report_Unexpected_Error(error.what());
    } catch (...) {
        Failed = true;
        Report_Unexpected_Error("");
    }
    Merge(line1.get());
    if (Mode == 0 && line1) {
        Deviation_Max = line1->Deviation_Max;
        X1_Deviation_Max = line1->X1_Deviation_Max;
        Y1_Deviation_Max = line1->Y1_Deviation_Max;
        X2_Deviation_Max = line1->X2_Deviation_Max;
        Y2_Deviation_Max = line1->Y2_Deviation_Max;
    }
    line1.reset();
    line2.reset();
    Fast.reset();
    Time_End = platform::Query_Performance_Counter();
    Busy.store(0, std::memory_order_release);
    // From here on the worker writes nothing: it waits for its owner to destroy it.
    Suspend();
}

void cThread_Deviation_Lines::Sweep(cLine& line1, cLine& line2)
{
    const long double step = static_cast<long double>(Discrete);
    const long double end = static_cast<long double>(End);
    const bool fast_pairs = Mode == 1 && Engine == cIntersection_Engine::Fast;

    line1.X1 = static_cast<long double>(Begin);
    while (line1.X1 < end) {
        if (Cancel_Flag.load(std::memory_order_relaxed) != 0)
            return;
        Percent.store(Outer_Percent(line1.X1, Begin, End), std::memory_order_relaxed);

        if (fast_pairs) {
            if (!Sweep_Fast_Pass(line1))
                return;
        } else {
            for (line1.Y1 = 0.0L; line1.Y1 < Grid_Bound; line1.Y1 = line1.Y1 + step) {
                for (line1.X2 = 0.0L; line1.X2 < Grid_Bound; line1.X2 = line1.X2 + step) {
                    for (line1.Y2 = 0.0L; line1.Y2 < Grid_Bound; line1.Y2 = line1.Y2 + step) {
                        if (Compare_Long_Double(line1.X1, line1.X2, false) < 0)
                            line1.X2 = line1.X2 + 1.0L;
                        if (Mode == 0) {
                            Line_Step(line1);
                        } else if (Mode == 1) {
                            if (!Pair_Step(line1, line2))
                                return;
                        }
                    }
                }
            }
        }
        line1.X1 = line1.X1 + step;
    }
}

void cThread_Deviation_Lines::Line_Step(cLine& line1)
{
    if (Compare_Long_Double(line1.Y1, line1.Y2, false) < 0)
        line1.Y2 = line1.Y2 + 1.0L;
    if (!line1.Calc_K_B(true))
        platform::Message_Box(line1.Error_Text, Caption_Calc_K_B_Error);
}

bool cThread_Deviation_Lines::Pair_Step(cLine& line1, cLine& line2)
{
    const long double step = static_cast<long double>(Discrete);
    const long double begin = static_cast<long double>(Begin);
    const long double end = static_cast<long double>(End);
    const long double zero = 0.0L;

    line1.Calc_K_B(false);
    for (line2.X1 = begin; line2.X1 < end; line2.X1 = line2.X1 + step) {
        for (line2.Y1 = 0.0L; line2.Y1 < Grid_Bound; line2.Y1 = line2.Y1 + step) {
            if (Cancel_Flag.load(std::memory_order_relaxed) != 0)
                return false;
            Percent_Inner.store(Inner_Percent(line2.Y1), std::memory_order_relaxed);

            for (line2.X2 = 0.0L; line2.X2 < Grid_Bound; line2.X2 = line2.X2 + step) {
                for (line2.Y2 = 0.0L; line2.Y2 < Grid_Bound; line2.Y2 = line2.Y2 + step) {
                    if (Compare_Long_Double(line2.X1, line2.X2, false) < 0)
                        line2.X2 = line2.X2 + 1.0L;
                    line2.Calc_K_B(false);
                    if (Compare_Long_Double(line1.K, line2.K, false) < 0)
                        continue;
                    if (Compare_Long_Double(line2.K, zero, false) < 0)
                        continue;

                    const cIntersection at = Intersect(line1.K, line1.B, line2.K, line2.B);
                    const long double deviation_x = Compare_Long_Double(at.Xa, at.Xb, true);
                    const long double deviation_y = Compare_Long_Double(at.Ya, at.Yb, true);
                    if (deviation_x > Deviation_Max)
                        Record(line1, line2, deviation_x, at.Xa, at.Ya);
                    if (deviation_y > Deviation_Max)
                        Record(line1, line2, deviation_y, at.Xb, at.Yb);
                }
            }
        }
    }
    return true;
}

void cThread_Deviation_Lines::Record(const cLine& line1, const cLine& line2, long double deviation,
                                     long double x12, long double y12)
{
    Deviation_Max = deviation;
    X1_Line1 = line1.X1;
    Y1_Line1 = line1.Y1;
    X2_Line1 = line1.X2;
    Y2_Line1 = line1.Y2;
    X1_Line2 = line2.X1;
    Y1_Line2 = line2.Y1;
    X2_Line2 = line2.X2;
    Y2_Line2 = line2.Y2;
    X12 = x12;
    Y12 = y12;
}

void Line1_Points_Of_Pass(long double x1, uint32_t discrete, std::vector<cLine_Point>& points)
{
    const long double step = static_cast<long double>(discrete);
    points.clear();
    for (long double y1 = 0.0L; y1 < Grid_Bound; y1 = y1 + step) {
        for (long double x2 = 0.0L; x2 < Grid_Bound; x2 = x2 + step) {
            for (long double y2 = 0.0L; y2 < Grid_Bound; y2 = y2 + step) {
                if (Compare_Long_Double(x1, x2, false) < 0)
                    x2 = x2 + 1.0L;
                points.push_back({x1, y1, x2, y2});
            }
        }
    }
}

bool cThread_Deviation_Lines::Sweep_Fast_Pass(cLine& line1)
{
    // The fast engine takes the whole pass at once and orders the work as it likes.
    Line1_Points_Of_Pass(line1.X1, Discrete, Pass_Points);
    return Sweep_Intersections(Pass_Points);
}

bool cThread_Deviation_Lines::Sweep_Intersections(std::span<const cLine_Point> points)
{
    if (Engine == cIntersection_Engine::Fast) {
        if (!Fast)
            Fast = std::make_unique<cFast_Intersections>(Begin, End, Discrete);
        return Fast->Sweep(*this, points);
    }
    return Sweep_Intersections_Reference(points);
}

bool cThread_Deviation_Lines::Sweep_Intersections_Reference(std::span<const cLine_Point> points)
{
    cLine line1(0.0L, 0.0L, 0.0L, 0.0L);
    cLine line2(0.0L, 0.0L, 0.0L, 0.0L);
    for (const cLine_Point& point : points) {
        line1.X1 = point.X1;
        line1.Y1 = point.Y1;
        line1.X2 = point.X2;
        line1.Y2 = point.Y2;
        if (!Pair_Step(line1, line2))
            return false;
    }
    return true;
}

void cThread_Deviation_Lines::Merge(const cLine* line1)
{
    std::lock_guard<std::mutex> lock(Deviation_Lock);
    if (Mode == 0 && line1) {
        if (line1->Deviation_Max > Deviation_Max_Global.Deviation) {
            Deviation_Max_Global.Deviation = line1->Deviation_Max;
            Deviation_Max_Global.X1 = line1->X1_Deviation_Max;
            Deviation_Max_Global.Y1 = line1->Y1_Deviation_Max;
            Deviation_Max_Global.X2 = line1->X2_Deviation_Max;
            Deviation_Max_Global.Y2 = line1->Y2_Deviation_Max;
        }
    } else if (Mode == 1) {
        if (Deviation_Max > Deviation_Max_Global.Deviation)
            Deviation_Max_Global.Deviation = Deviation_Max;
    }
}

void cThread_Deviation_Lines::Check_Fpu()
{
    if (platform::Fpu_Is_Extended_Nearest())
        return;
    char word[16];
    std::snprintf(word, sizeof word, "0x%04X", platform::Fpu_Control_Word());
    platform::Message_Box(Text_Fpu_Mode_Heading + std::to_string(Number) + Text_Fpu_Mode_Body +
                              word + ".",
                          Caption_Fpu_Mode);
}

void cThread_Deviation_Lines::Report_Unexpected_Error(const char* what)
{
    try {
        platform::Message_Box(Text_Unexpected_Heading + std::to_string(Number) +
                                  Text_Unexpected_Body + what,
                              Caption_Unexpected);
    } catch (...) {
        // Nothing left to tell it with; the publication still follows.
    }
}
