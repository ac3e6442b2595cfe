/*
 * Holds the one table of callbacks through which the platform's operating-system calls go, filled
 * with real implementations at first use. Callers reach it by reference through Services(), and a
 * cScoped_Services overlays part of it, then puts the former table back when destroyed. No lock
 * guards the table.
 */
#include "platform/services.h"

#include "platform/clock.h"
#include "platform/memory.h"
#include "platform/system.h"
#include "platform/tone.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace platform {

namespace {

void Print_Message_Box(const std::string& text, const std::string& caption)
{
    // Shared by all callers and held through the flush, so boxes from several threads come out one
    // after another.
    static std::mutex print_lock;
    std::lock_guard<std::mutex> lock(print_lock);
    std::fprintf(stderr, "%s\n%s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
}

} // namespace

// Message_Box_No_Wait is left empty here, so a caller must test it before calling.
cServices Default_Services()
{
    cServices services;
    services.Performance_Counter = Monotonic_Nanoseconds;
    services.Performance_Frequency = [] { return Monotonic_Frequency; };
    services.Processor_Count = Affinity_Processor_Count;
    services.Set_Priority_Class = Apply_Priority_Class;
    services.Set_Thread_Time_Critical = Apply_Thread_Time_Critical;
    services.Sleep = [](unsigned milliseconds) { Sleep_Real(milliseconds); };
    services.Beep = Play_Tone_Alsa;
    services.Message_Box = Print_Message_Box;
    services.Available_Memory = Available_Memory_Real;
    services.Available_Address_Space = Available_Address_Space_Real;
    return services;
}

cServices& Services()
{
    static cServices services = Default_Services();
    return services;
}

cScoped_Services::cScoped_Services(cServices replacement) : Saved(std::move(Services()))
{
    // Anything the replacement leaves empty keeps the service in force.
    cServices& current = Services();
    // The move into Saved left the table's callbacks unspecified, so it is refilled by copy before
    // the overlay; Saved stays intact for the destructor.
    current = Saved;
    const auto take = [](auto& service, auto& replacement_service) {
        if (replacement_service) {
            service = std::move(replacement_service);
        }
    };
    take(current.Performance_Counter, replacement.Performance_Counter);
    take(current.Performance_Frequency, replacement.Performance_Frequency);
    take(current.Processor_Count, replacement.Processor_Count);
    take(current.Set_Priority_Class, replacement.Set_Priority_Class);
    take(current.Set_Thread_Time_Critical, replacement.Set_Thread_Time_Critical);
    take(current.Sleep, replacement.Sleep);
    take(current.Beep, replacement.Beep);
    take(current.Message_Box, replacement.Message_Box);
    take(current.Message_Box_No_Wait, replacement.Message_Box_No_Wait);
    take(current.Available_Memory, replacement.Available_Memory);
    take(current.Available_Address_Space, replacement.Available_Address_Space);
}

// Nested objects must be destroyed in reverse order, or an older table overwrites a newer one.
cScoped_Services::~cScoped_Services()
{
    Services() = std::move(Saved);
}

} // namespace platform
