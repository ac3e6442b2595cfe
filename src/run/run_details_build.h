#pragma once

#include "run/run_details.h"
#include "search/top_list.h"

#include <span>
#include <vector>

namespace run {
using namespace core;
using namespace search;
using namespace exact;

// A run's details from its workers' lists (slot order, `numbers` their Numbers): each worker's
// list, the run's merged list of `top` cases, and the truth of every case in the run's
// precision. For the interface thread, after the run's timing.
cRun_Details Build_Run_Details(cMode mode, const cQuestion& question, bool partial, uint32_t top,
                               std::span<const std::vector<cTop_Entry>> lists,
                               std::span<const uint32_t> numbers);

// The truths of every case of `details` (its lists as they stand).
void Add_Truths(cRun_Details& details);

} // namespace run
