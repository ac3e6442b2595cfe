#pragma once

#include "platform/services.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// Installs services for a test: message boxes recorded (and answered at once), a clock the test
// drives, no sleep, no tone, priority calls recorded.
struct cMessage {
    std::string Text;
    std::string Caption;
};

class cRecording_Services {
public:
    cRecording_Services();

    std::vector<cMessage> Messages() const;
    std::vector<bool> Priority_Calls() const;

    // Every read of the counter returns this value plus Tick_Per_Read times the reads so far.
    std::atomic<int64_t> Counter{0};
    std::atomic<int64_t> Tick_Per_Read{0};
    std::atomic<unsigned> Processors{2};
    std::atomic<unsigned> Sleeps{0};
    std::atomic<unsigned> Slept_Milliseconds{0};
    std::atomic<unsigned> Beeps{0};
    // Called on the calling thread with each priority call, after it was recorded.
    std::function<void(bool idle)> On_Priority;

private:
    mutable std::mutex Lock;
    std::vector<cMessage> Recorded;
    std::vector<bool> Priorities;
    platform::cScoped_Services Scope;
};
