#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace search {

// Who takes part in an engine's shared calls. A helper joins with the current call's ticket and
// takes part only while that call still takes helpers; the call's owner closes it and waits for
// the helpers taking part; the engine waits for every joined helper before it goes (one that came
// after its call ended is still on its way out). Mutex also guards what the engine hands between
// the owner and its helpers.
class cHelper_Gate {
public:
    std::mutex Mutex;

    // Under Mutex: a new call takes helpers.
    void Open_Locked()
    {
        ++Call_Number;
        Taking_Helpers = true;
    }

    // A helper's ticket: the call it joins.
    uint64_t Join()
    {
        std::lock_guard<std::mutex> lock(Mutex);
        ++Joined;
        return Call_Number;
    }

    // Whether the helper takes part; if its call has ended it is gone (the owner did not wait for
    // it, nor may it touch the call).
    bool Admit(uint64_t ticket)
    {
        std::lock_guard<std::mutex> lock(Mutex);
        if (!Taking_Helpers || ticket != Call_Number) {
            --Joined;
            Done.notify_all();
            return false;
        }
        ++Helpers;
        return true;
    }

    // Under Mutex: a helper that took part has handed over.
    void Leave_Locked()
    {
        --Helpers;
        --Joined;
        Done.notify_all();
    }

    // No helper takes part from here on; waits for those taking part.
    void Close()
    {
        std::unique_lock<std::mutex> lock(Mutex);
        Taking_Helpers = false;
        Done.wait(lock, [this] { return Helpers == 0; });
    }

    // Waits for every joined helper, before the engine goes.
    void Wait_All_Gone()
    {
        std::unique_lock<std::mutex> lock(Mutex);
        Done.wait(lock, [this] { return Joined == 0; });
    }

private:
    std::condition_variable Done;
    // Helpers joined and not yet returned, and those taking part in the current call; the
    // current call's number, and whether it still takes helpers.
    uint32_t Joined = 0;
    uint32_t Helpers = 0;
    uint64_t Call_Number = 0;
    bool Taking_Helpers = false;
};

} // namespace search
