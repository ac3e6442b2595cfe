/*
 * Implements the session that runs share: it fixes the worker count and clock frequency at
 * construction, then answers questions about the current run from its worker slots and flags.
 * Make_Session joins the detected values into one object. Cancelling only raises a flag here and
 * waits for no worker.
 */
#include "run/session.h"

#include "platform/clock.h"
#include "platform/system.h"

#include <algorithm>

namespace run {
using namespace search;

cSession::cSession(uint32_t thread_count, int64_t frequency)
    : Thread_Count(std::clamp<uint32_t>(thread_count, 1, Max_Threads)), Frequency(frequency)
{
}

// The worker slots alone don't suffice: they are already empty while the sample is measured, so
// Sample_Running covers that stage.
bool cSession::Run_In_Progress() const
{
    return Sample_Running ||
           std::any_of(Threads.begin(), Threads.end(), [](const auto* worker) { return worker; });
}

long double cSession::Ticks_To_Seconds(int64_t Ticks_Begin, int64_t Ticks_End) const
{
    // The difference is taken in unsigned arithmetic, where overflow is defined, then made signed
    // again; with a Frequency of 1000, readings 500 and 3000 give 2.5 seconds.
    const auto difference =
        static_cast<int64_t>(static_cast<uint64_t>(Ticks_End) - static_cast<uint64_t>(Ticks_Begin));
    const long double ticks = static_cast<long double>(difference);
    const long double frequency = static_cast<long double>(Frequency);
    return ticks / frequency;
}

uint32_t Detect_Thread_Count()
{
    const unsigned processors = platform::Processor_Count();
    // A processor count of 0 must not reach the subtraction, which would wrap to a huge count.
    uint32_t count = processors > 0 ? processors - 1 : 0;
    if (count == 0) {
        count = 1;
    }
    // Threads and the tracking panel hold 128 workers at most.
    return std::min<uint32_t>(count, Max_Threads);
}

std::unique_ptr<cSession> Make_Session()
{
    return std::make_unique<cSession>(Detect_Thread_Count(),
                                      platform::Query_Performance_Frequency());
}

void Snapshot_Thread_States(const cSession& session, int32_t* States)
{
    for (unsigned i = 0; i < Max_Threads; ++i) {
        // The caller's array needs Max_Threads entries, whatever Thread_Count is, since unused
        // slots are written too.
        const cThread_Deviation_Lines* worker = session.Threads[i];
        States[i] =
            worker ? static_cast<int32_t>(worker->Progress.Busy.load(std::memory_order_acquire))
                   : -1;
    }
}

void Set_Process_Priority(uint8_t Idle)
{
    platform::Set_Priority_Class(Idle != 0);
}

void Button_CancelClick(cSession& session)
{
    session.Cancel_Flag.store(1, std::memory_order_relaxed);
}

} // namespace run
