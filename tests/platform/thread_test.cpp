#include "platform/thread.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Publishes that it reached its park, parks, and counts how often it came back. After its last
// park it still uses its own fields, as a worker may: the owner's Release_And_Join must wait for
// that before the object goes.
class cParking_Thread : public platform::cThread {
public:
    cParking_Thread() : platform::cThread(true) {}
    ~cParking_Thread() override { Alive = false; }

    std::atomic<bool> Ran{false};
    std::atomic<int> Woken{0};
    int Parks = 1;
    // Written by Execute after its last park; read by the test once the thread is joined.
    bool Alive = true;
    bool Alive_After_Last_Park = false;
    bool Returned = false;

protected:
    void Execute() override
    {
        Ran.store(true, std::memory_order_release);
        for (int i = 0; i < Parks; ++i) {
            Suspend();
            Woken.fetch_add(1);
        }
        Alive_After_Last_Park = Alive;
        Returned = true;
    }
};

TEST(WorkerThread, NeverRunsBeforeResumeAndDestroysUnstarted)
{
    cParking_Thread thread;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(thread.Ran.load());
    // Destroying a worker that never started returns at once.
}

TEST(WorkerThread, ReleaseAndJoinEndsExecuteBeforeTheObjectGoes)
{
    // The owner ends a worker once it has published that it is done; it may or may not have
    // parked yet. Release_And_Join returns in every case (no release is lost), and only after
    // Execute has returned, having seen its object whole after the park.
    for (int i = 0; i < 2000; ++i) {
        auto* thread = new cParking_Thread;
        thread->Resume();
        while (!thread->Ran.load(std::memory_order_acquire)) {
            std::this_thread::yield();
        }
        if (i % 2 == 1) {
            std::this_thread::sleep_for(std::chrono::microseconds(50)); // most likely parked
        }
        thread->Release_And_Join();
        ASSERT_TRUE(thread->Returned) << i;
        EXPECT_TRUE(thread->Alive_After_Last_Park) << i;
        thread->Release_And_Join(); // a second call is harmless
        delete thread;
    }
}

TEST(WorkerThread, ResumeReleasesAParkAndAReleaseBeforeTheParkIsKept)
{
    for (int i = 0; i < 500; ++i) {
        cParking_Thread thread;
        thread.Parks = 2;
        thread.Resume();
        thread.Resume(); // may come before the first park: it must still release it
        while (thread.Woken.load() < 1) {
            std::this_thread::yield();
        }
        EXPECT_EQ(thread.Woken.load(), 1);
        EXPECT_TRUE(thread.Ran.load());
        // The second park is released by the owner's end of the thread.
        thread.Release_And_Join();
        EXPECT_EQ(thread.Woken.load(), 2);
    }
}

} // namespace
