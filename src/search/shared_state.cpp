#include "search/shared_state.h"

std::atomic<uint8_t> Cancel_Flag{0};
cDeviation_Max_Global Deviation_Max_Global;
std::mutex Deviation_Lock;

cDeviation_Max_Global Copy_Deviation_Max_Global()
{
    std::lock_guard<std::mutex> lock(Deviation_Lock);
    return Deviation_Max_Global;
}
