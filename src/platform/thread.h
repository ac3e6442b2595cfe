#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

namespace platform {

// A worker thread that is created suspended, started by Resume and parks itself with Suspend.
//
// The thread itself is started by the first Resume, so Execute never runs on a half-built
// object. Nor does it run on a half-destroyed one: the owner ends a started thread with
// Release_And_Join before it deletes the object. A destructor cannot do that itself, since by the
// time ~cThread runs the derived part is already gone while Execute may still be using it.
class cThread {
public:
    explicit cThread(bool create_suspended);
    virtual ~cThread();
    cThread(const cThread&) = delete;
    cThread& operator=(const cThread&) = delete;

    // The first call starts the thread; a later one releases the thread's park.
    void Resume();
    // Run the thread at the time-critical priority (applied as the thread starts).
    void Set_Priority_Time_Critical();
    // Releases the park (also one still to come: a release that comes before the park is never
    // lost) and waits until Execute has returned. Called by the owner, never by the thread
    // itself; does nothing for a thread never started or already joined.
    void Release_And_Join();
    // Releases the park (also one still to come) without waiting: an owner ending many threads
    // releases them all before it joins any, so that they wind down side by side.
    void Release();

protected:
    virtual void Execute() = 0;
    // Called by the thread on itself: parks until Resume or destruction releases it.
    void Suspend();

private:
    void Thread_Main();

    std::mutex Mutex;
    std::condition_variable Wake;
    std::thread Handle;
    bool Started = false;
    bool Time_Critical = false;
    bool Ending = false;
    unsigned Releases = 0; // pending releases of a park
};

} // namespace platform
