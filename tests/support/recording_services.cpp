/*
 * Builds a set of fake services whose callbacks capture this object and write into its counters
 * and lists. Scope is the last member declared, so it is constructed after everything the
 * callbacks touch and destroyed before it.
 */
#include "support/recording_services.h"

cRecording_Services::cRecording_Services()
    : Scope([this] {
          platform::cServices services;
          // fetch_add returns the old value: from 100 with 5 per read, successive reads give 100,
          // 105, 110.
          services.Performance_Counter = [this] { return Counter.fetch_add(Tick_Per_Read.load()); };
          services.Performance_Frequency = [] { return int64_t{1000}; };
          services.Processor_Count = [this] { return Processors.load(); };
          services.Set_Priority_Class = [this](bool idle) {
              {
                  std::lock_guard<std::mutex> lock(Lock);
                  Priorities.push_back(idle);
              }
              // The lock is released by now, so the hook may call Priority_Calls without
              // deadlocking on the non-recursive mutex.
              if (On_Priority) {
                  On_Priority(idle);
              }
          };
          services.Set_Thread_Time_Critical = [] {};
          services.Sleep = [this](unsigned milliseconds) {
              ++Sleeps;
              Slept_Milliseconds += milliseconds;
          };
          services.Beep = [this](unsigned, unsigned) { ++Beeps; };
          services.Message_Box = [this](const std::string& text, const std::string& caption) {
              std::lock_guard<std::mutex> lock(Lock);
              Recorded.push_back({text, caption});
          };
          return services;
      }())
{
}

std::vector<cMessage> cRecording_Services::Messages() const
{
    // The copy is made under the lock, as other threads may still be appending.
    std::lock_guard<std::mutex> lock(Lock);
    return Recorded;
}

std::vector<bool> cRecording_Services::Priority_Calls() const
{
    std::lock_guard<std::mutex> lock(Lock);
    return Priorities;
}
