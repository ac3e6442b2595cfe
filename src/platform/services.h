#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace platform {

// The operating-system services that the run and the workers call. Each has a working default;
// the window, the command line or a test installs its own before any run starts (replacing a
// service while workers run is a data race).
struct cServices {
    // Monotonic counter and its ticks per second.
    std::function<int64_t()> Performance_Counter;
    std::function<int64_t()> Performance_Frequency;
    // Processors this process may run on.
    std::function<unsigned()> Processor_Count;
    // Interface-thread priority: idle (true) during a run, realtime (false) after it.
    std::function<void(bool idle)> Set_Priority_Class;
    // Called on each worker thread at its start: the time-critical thread priority.
    std::function<void()> Set_Thread_Time_Critical;
    std::function<void(unsigned milliseconds)> Sleep;
    // A tone of the given frequency and duration; returns when it has played.
    std::function<void(unsigned hertz, unsigned milliseconds)> Beep;
    // A box with one OK button, callable from any thread; returns when it was closed.
    std::function<void(const std::string& text, const std::string& caption)> Message_Box;
    // The same box shown without waiting for it: the caller goes on while it is open. Interface
    // thread. Where none is installed, Message_Box stands in.
    std::function<void(const std::string& text, const std::string& caption)> Message_Box_No_Wait;
    // The bytes this process can still take (memory.h), or empty when that cannot be told.
    std::function<std::optional<uint64_t>()> Available_Memory;
    // The address space it can still map under its limit (memory.h), or empty when it has none.
    std::function<std::optional<uint64_t>()> Available_Address_Space;
};

// The services in force.
cServices& Services();

// The defaults: the real clock, processor count, priority, sleep and ALSA tone; message boxes
// printed on stderr (the window installs real boxes).
cServices Default_Services();

// Installs `replacement` for the lifetime of the object and restores the previous services after.
class cScoped_Services {
public:
    explicit cScoped_Services(cServices replacement);
    ~cScoped_Services();
    cScoped_Services(const cScoped_Services&) = delete;
    cScoped_Services& operator=(const cScoped_Services&) = delete;

private:
    cServices Saved;
};

} // namespace platform
