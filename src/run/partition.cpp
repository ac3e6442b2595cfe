#include "run/run_search.h"

namespace {

constexpr uint32_t Axis_End = 129600000;
constexpr uint32_t Axis_Step = 2160000;
constexpr uint32_t Axis_Values = 60;

} // namespace

float Part_Size_Float_For(uint32_t thread_count)
{
    const long double quotient =
        static_cast<long double>(Axis_End) / static_cast<long double>(uint64_t{thread_count});
    return static_cast<float>(quotient);
}

cRange Partition(uint32_t d, uint32_t thread_count, float part_size_float)
{
    uint32_t part_size = static_cast<uint32_t>(part_size_float);
    if (thread_count >= Axis_Values) {
        part_size = Axis_Step;
    } else if (static_cast<double>(part_size) < static_cast<double>(part_size_float)) {
        if (d % 2 == 0 || d == thread_count - 1)
            part_size = part_size + 1;
    }
    const uint32_t begin_raw = d * part_size;
    const uint32_t end_raw = (d + 1) * part_size;
    cRange range{begin_raw - begin_raw % Axis_Step, end_raw - end_raw % Axis_Step};
    if (range.End + Axis_Step >= Axis_End) {
        range.End = range.End + Axis_Step;
        if (range.End > Axis_End)
            range.End = Axis_End;
    }
    return range;
}
