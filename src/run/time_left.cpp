/*
 * Estimates a run's remaining time from its slowest worker and turns the seconds into a short text
 * in hours, minutes or seconds.
 */
#include "run/time_left.h"

#include "run/run_texts.h"

#include <algorithm>
#include <cmath>

namespace run {

std::optional<long double> Time_Left(std::span<const cWorker_Progress> running, long double elapsed)
{
    // Written as a negation so that a NaN elapsed time also gives no estimate.
    if (running.empty() || !(elapsed >= 1.0L)) {
        return std::nullopt;
    }
    long double left = 0.0L;
    for (const cWorker_Progress& worker : running) {
        const long double passes = std::max<uint32_t>(worker.Passes, 1);
        // After 60 s, a worker at 50% with Pass_Percent 50 over 5 passes has p = 60, leaving 60 ×
        // 40 / 60 = 40 s. The cap at 100 keeps the result from going negative.
        const long double p = std::min(
            static_cast<long double>(worker.Percent) + worker.Pass_Percent / passes, 100.0L);
        // One worker below 1% withdraws the whole estimate, since it may be the slowest.
        if (p < 1.0L) {
            return std::nullopt;
        }
        left = std::max(left, elapsed * (100.0L - p) / p);
    }
    return left;
}

std::string Time_Left_Text(long double seconds)
{
    // Some days at most: anything longer reads the same and stays within 64 bits.
    constexpr long double longest = 1e9L;
    // Clamping before rounding keeps llround in range and shows at least 1 second.
    const auto whole = static_cast<uint64_t>(std::llround(std::clamp(seconds, 1.0L, longest)));
    std::string text = Text_Time_Left;
    if (whole < 60) {
        return text + std::to_string(whole) + Text_Seconds;
    }
    if (whole < 3600) {
        text += std::to_string(whole / 60) + Text_Minutes;
        return whole % 60 == 0 ? text : text + " " + std::to_string(whole % 60) + Text_Seconds;
    }
    // Rounding to minutes before splitting off the hours lets the carry through: 7170 s becomes
    // 120 minutes, shown as 2 hours with no minutes part.
    const uint64_t minutes = (whole + 30) / 60;
    text += std::to_string(minutes / 60) + Text_Hours;
    return minutes % 60 == 0 ? text : text + " " + std::to_string(minutes % 60) + Text_Minutes;
}

} // namespace run
