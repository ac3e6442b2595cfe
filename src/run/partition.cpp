#include "run/run_search.h"

namespace run {
using namespace core;

float Part_Size_Float_For(const cGrid& grid, uint32_t thread_count)
{
    const long double quotient =
        static_cast<long double>(grid.Extent()) / static_cast<long double>(uint64_t{thread_count});
    return static_cast<float>(quotient);
}

// The partition's integer steps are computed in 64 bits, so that no product wraps for any grid
// or worker count; every result is at most the axis end N·D <= 2^31 and fits the 32-bit range.
cRange Partition(const cGrid& grid, uint32_t d, uint32_t thread_count, float part_size_float)
{
    const uint64_t axis_end = grid.Extent();
    const uint64_t step = grid.Step;
    uint64_t part_size = static_cast<uint64_t>(part_size_float);
    if (thread_count >= grid.Values) {
        part_size = step;
    } else if (static_cast<double>(part_size) < static_cast<double>(part_size_float)) {
        if (d % 2 == 0 || d == thread_count - 1) {
            part_size = part_size + 1;
        }
    }
    const uint64_t begin_raw = uint64_t{d} * part_size;
    const uint64_t end_raw = (uint64_t{d} + 1) * part_size;
    uint64_t begin = begin_raw - begin_raw % step;
    uint64_t end = end_raw - end_raw % step;
    if (end + step >= axis_end) {
        end = end + step;
        if (end > axis_end) {
            end = axis_end;
        }
    }
    // A range past the axis end is empty (Begin > End), its Begin as computed, as with the
    // default grid's 62 or more workers; a Begin beyond 32 bits stops at the axis end instead.
    if (begin > UINT32_MAX) {
        begin = axis_end;
    }
    return {static_cast<uint32_t>(begin), static_cast<uint32_t>(end)};
}

} // namespace run
