#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

namespace platform {

// A worker thread that is created suspended, started by Resume and parks itself with Suspend.
// Destruction releases a park (also one that has not happened yet: a release that comes before
// the park is never lost) and waits until the thread has ended.
//
// The thread itself is started by the first Resume, so Execute never runs on a half-built
// object. A derived class must not be destroyed while Execute may still read its fields: the
// owner destroys a worker only after the worker has published that it is done and parks.
class cThread {
public:
    explicit cThread(bool create_suspended);
    virtual ~cThread();
    cThread(const cThread&) = delete;
    cThread& operator=(const cThread&) = delete;

    // The first call starts the thread; a later one releases the thread's park.
    void Resume();
    // Sets the terminated flag; Execute may look at it, nothing else does.
    void Terminate();
    bool Terminated() const;
    // Run the thread at the time-critical priority (applied as the thread starts).
    void Set_Priority_Time_Critical();

protected:
    virtual void Execute() = 0;
    // Called by the thread on itself: parks until Resume or destruction releases it.
    void Suspend();

private:
    void Thread_Main();

    mutable std::mutex Mutex;
    std::condition_variable Wake;
    std::thread Handle;
    bool Started = false;
    bool Time_Critical = false;
    bool Terminated_Flag = false;
    bool Destroying = false;
    unsigned Releases = 0; // pending releases of a park
};

} // namespace platform
