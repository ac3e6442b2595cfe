/*
 * Defines the workers' shared state, raised lock-free or copied under its lock.
 */
#include "search/shared_state.h"

std::atomic<uint8_t> Cancel_Flag{0};
cDeviation_Max_Global Deviation_Max_Global;
std::mutex Deviation_Lock;
std::atomic<int32_t> Analysis_Worst_Binade{INT32_MIN};

void Raise_Analysis_Worst_Binade(int32_t binade)
{
    int32_t seen = Analysis_Worst_Binade.load(std::memory_order_relaxed);
    // A failed exchange reloads `seen`, so the loop ends once another worker has stored an equal
    // or higher binade.
    while (binade > seen &&
           !Analysis_Worst_Binade.compare_exchange_weak(seen, binade, std::memory_order_relaxed)) {
    }
}

cDeviation_Max_Global Copy_Deviation_Max_Global()
{
    std::lock_guard<std::mutex> lock(Deviation_Lock);
    return Deviation_Max_Global;
}
