#include "platform/thread.h"

#include "platform/system.h"

#include <cassert>

namespace platform {

cThread::cThread(bool create_suspended)
{
    // The thread is started by Resume, so a worker is always created suspended: Execute cannot
    // run before the derived object is complete.
    assert(create_suspended);
    (void)create_suspended;
}

cThread::~cThread()
{
    // A thread still running here is inside Execute of an object whose derived part is already
    // destroyed: the owner forgot Release_And_Join.
    assert(!Handle.joinable());
    Release_And_Join();
}

void cThread::Release()
{
    {
        std::lock_guard<std::mutex> lock(Mutex);
        Ending = true;
    }
    Wake.notify_all();
}

void cThread::Release_And_Join()
{
    Release();
    // Handle is written only by Resume, which the owner calls on this same thread.
    if (Handle.joinable()) {
        Handle.join();
    }
}

void cThread::Resume()
{
    std::lock_guard<std::mutex> lock(Mutex);
    if (!Started) {
        Started = true;
        Handle = std::thread(&cThread::Thread_Main, this);
        return;
    }
    ++Releases;
    Wake.notify_all();
}

void cThread::Set_Priority_Time_Critical()
{
    std::lock_guard<std::mutex> lock(Mutex);
    Time_Critical = true;
}

void cThread::Suspend()
{
    std::unique_lock<std::mutex> lock(Mutex);
    Wake.wait(lock, [this] { return Releases > 0 || Ending; });
    if (Releases > 0) {
        --Releases;
    }
}

void cThread::Thread_Main()
{
    bool time_critical = false;
    {
        std::lock_guard<std::mutex> lock(Mutex);
        time_critical = Time_Critical;
    }
    if (time_critical) {
        Set_Thread_Time_Critical();
    }
    Execute();
}

} // namespace platform
