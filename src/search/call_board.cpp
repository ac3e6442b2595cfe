#include "search/call_board.h"

#include "platform/system.h"

#include <algorithm>

namespace search {

cCall_Board::cCall_Board() : Processors(platform::Processor_Count()) {}

void cCall_Board::Enroll()
{
    std::lock_guard<std::mutex> lock(Mutex);
    ++Sweeping;
    Enrolled.fetch_add(1, std::memory_order_relaxed);
}

void cCall_Board::Finish()
{
    std::lock_guard<std::mutex> lock(Mutex);
    --Sweeping;
    Changed.notify_all();
}

void cCall_Board::Open(cShared_Call& call)
{
    std::lock_guard<std::mutex> lock(Mutex);
    Open_Calls.push_back(&call);
    Changed.notify_all();
}

void cCall_Board::Close(cShared_Call& call)
{
    std::lock_guard<std::mutex> lock(Mutex);
    Open_Calls.erase(std::remove(Open_Calls.begin(), Open_Calls.end(), &call), Open_Calls.end());
    Changed.notify_all();
}

void cCall_Board::Help_Until_Done()
{
    std::unique_lock<std::mutex> lock(Mutex);
    for (;;) {
        // A call whose groups are all handed out ends soon; its Close wakes the helpers.
        cShared_Call* call = nullptr;
        if (Sweeping + Helping < Processors) {
            for (cShared_Call* open : Open_Calls) {
                if (open->Has_Groups()) {
                    call = open;
                    break;
                }
            }
        }
        if (call != nullptr) {
            // Joined under the board's lock: the owner's Close, then its wait for the helpers,
            // cannot miss this one.
            const uint64_t ticket = call->Join();
            ++Helping;
            lock.unlock();
            call->Help(ticket);
            lock.lock();
            --Helping;
            Changed.notify_all();
            continue;
        }
        if (Sweeping == 0) {
            return;
        }
        Changed.wait(lock);
    }
}

} // namespace search
