/*
 * Combines the workers' results under one lock, raises a shared maximum without a lock, and keeps
 * workers at a gate until it is opened.
 */
#include "search/shared_state.h"

namespace search {

void cRun_State::Merge(const cDeviation_Max_Global& worst)
{
    std::lock_guard<std::mutex> lock(Deviation_Lock);
    const cDeviation_Max_Global& record = Deviation_Max_Global;
    // At equal deviations worker 2 replaces worker 5, but not the reverse. Worker 0 marks the
    // empty record, which a tie at 0 must leave empty.
    const bool earlier_tie =
        worst.Deviation == record.Deviation && record.Worker != 0 && worst.Worker < record.Worker;
    if (worst.Deviation > record.Deviation || earlier_tie) {
        Deviation_Max_Global = worst;
    }
}

cDeviation_Max_Global cRun_State::Copy_Deviation_Max_Global() const
{
    std::lock_guard<std::mutex> lock(Deviation_Lock);
    return Deviation_Max_Global;
}

void cRun_State::Raise_Analysis_Worst_Binade(int32_t binade)
{
    int32_t seen = Analysis_Worst_Binade.load(std::memory_order_relaxed);
    // A failed exchange reloads seen, so the loop also ends once another worker has stored an
    // equal or higher binade.
    while (binade > seen &&
           !Analysis_Worst_Binade.compare_exchange_weak(seen, binade, std::memory_order_relaxed)) {
    }
}

void cRun_State::Hold_Start()
{
    std::lock_guard<std::mutex> lock(Start_Mutex);
    Start_Held = true;
}

void cRun_State::Open_Start()
{
    {
        std::lock_guard<std::mutex> lock(Start_Mutex);
        Start_Held = false;
    }
    Start_Opened.notify_all();
}

void cRun_State::Wait_For_Start()
{
    std::unique_lock<std::mutex> lock(Start_Mutex);
    Start_Opened.wait(lock, [this] { return !Start_Held; });
}

} // namespace search
