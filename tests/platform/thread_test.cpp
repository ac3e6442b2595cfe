#include "platform/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Publishes that it reached its park, parks, and counts how often it came back.
class cParking_Thread : public platform::cThread {
public:
    cParking_Thread() : platform::cThread(true) {}
    ~cParking_Thread() override = default;

    std::atomic<bool> Ran{false};
    std::atomic<int> Woken{0};
    int Parks = 1;

protected:
    void Execute() override
    {
        Ran.store(true, std::memory_order_release);
        for (int i = 0; i < Parks; ++i) {
            Suspend();
            Woken.fetch_add(1);
        }
    }
};

TEST(WorkerThread, NeverRunsBeforeResumeAndDestroysUnstarted)
{
    cParking_Thread thread;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(thread.Ran.load());
    // Destroying a worker that never started returns at once.
}

TEST(WorkerThread, DestructionReleasesParkBeforeOrAfterIt)
{
    // The owner destroys a worker once it has published that it is done; it may or may not have
    // parked yet. The destructor returns in every case, so no release is lost.
    for (int i = 0; i < 2000; ++i) {
        auto* thread = new cParking_Thread;
        thread->Resume();
        while (!thread->Ran.load(std::memory_order_acquire))
            std::this_thread::yield();
        if (i % 2 == 1)
            std::this_thread::sleep_for(std::chrono::microseconds(50)); // most likely parked
        thread->Terminate();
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
        while (thread.Woken.load() < 1)
            std::this_thread::yield();
        EXPECT_EQ(thread.Woken.load(), 1);
        EXPECT_TRUE(thread.Ran.load());
        // The second park is released by the destruction.
    }
}

TEST(WorkerThread, TerminateOnlySetsTheFlag)
{
    cParking_Thread thread;
    EXPECT_FALSE(thread.Terminated());
    thread.Terminate();
    EXPECT_TRUE(thread.Terminated());
    thread.Resume();
    while (!thread.Ran.load())
        std::this_thread::yield();
    EXPECT_EQ(thread.Woken.load(), 0);
}

} // namespace
