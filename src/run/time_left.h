#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace run {

// The estimate of the time a run has left, from its running workers' progress.

// One running worker's progress as its row shows it: Percent of its X1 range, and Pass_Percent of
// the X1 pass it is in (0 where the row's inner figure is not the pass's), over Passes passes.
struct cWorker_Progress {
    uint32_t Percent = 0;
    uint32_t Pass_Percent = 0;
    uint32_t Passes = 1;
};

// Seconds the run has left after `elapsed` seconds, with `running` its workers still sweeping:
// the run ends with its slowest worker, so the largest over them of elapsed × (100 − p) / p,
// with p = Percent + Pass_Percent / Passes a worker's progress in percent (Percent is truncated,
// so p is low by less than 1). None in the first second, while a running worker stands below
// 1%, or with none running: those guesses would swing widely.
std::optional<long double> Time_Left(std::span<const cWorker_Progress> running,
                                     long double elapsed);

// The estimate as the window and the terminal show it, rounded to the second, or the minute from
// an hour on: "Осталось около 45 с", "Осталось около 1 мин 20 с", "Осталось около 2 ч 5 мин".
std::string Time_Left_Text(long double seconds);

} // namespace run
