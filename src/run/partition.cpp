#include "run/run_search.h"

#include <limits>

float Part_Size_Float_For(const cGrid& grid, uint32_t thread_count)
{
    const long double quotient = static_cast<long double>(grid.Extent()) /
                                 static_cast<long double>(uint64_t{thread_count});
    return static_cast<float>(quotient);
}

cRange Partition(const cGrid& grid, uint32_t d, uint32_t thread_count, float part_size_float)
{
    const uint64_t step = grid.Step;
    const uint64_t extent = grid.Extent();
    uint64_t part_size = static_cast<uint64_t>(part_size_float);
    if (thread_count >= grid.Values) {
        part_size = step;
    } else if (static_cast<double>(part_size) < static_cast<double>(part_size_float)) {
        if (d % 2 == 0 || d == thread_count - 1)
            part_size = part_size + 1;
    }
    const uint64_t begin_raw = uint64_t{d} * part_size;
    const uint64_t end_raw = uint64_t{d + 1} * part_size;
    uint64_t begin = begin_raw - begin_raw % step;
    uint64_t end = end_raw - end_raw % step;
    if (end + step >= extent) {
        end = end + step;
        if (end > extent)
            end = extent;
    }
    // A range past the axis end is empty; its Begin stays as computed while it fits.
    if (begin > std::numeric_limits<uint32_t>::max())
        begin = end;
    return {static_cast<uint32_t>(begin), static_cast<uint32_t>(end)};
}

float Part_Size_Float_For(uint32_t thread_count)
{
    return Part_Size_Float_For(cGrid{}, thread_count);
}

cRange Partition(uint32_t d, uint32_t thread_count, float part_size_float)
{
    return Partition(cGrid{}, d, thread_count, part_size_float);
}
