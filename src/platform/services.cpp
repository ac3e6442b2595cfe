#include "platform/services.h"

#include "platform/clock.h"
#include "platform/system.h"
#include "platform/tone.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace platform {

namespace {

void Print_Message_Box(const std::string& text, const std::string& caption)
{
    static std::mutex print_lock;
    std::lock_guard<std::mutex> lock(print_lock);
    std::fprintf(stderr, "%s\n%s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
}

} // namespace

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
    current = Saved;
    if (replacement.Performance_Counter)
        current.Performance_Counter = std::move(replacement.Performance_Counter);
    if (replacement.Performance_Frequency)
        current.Performance_Frequency = std::move(replacement.Performance_Frequency);
    if (replacement.Processor_Count)
        current.Processor_Count = std::move(replacement.Processor_Count);
    if (replacement.Set_Priority_Class)
        current.Set_Priority_Class = std::move(replacement.Set_Priority_Class);
    if (replacement.Set_Thread_Time_Critical)
        current.Set_Thread_Time_Critical = std::move(replacement.Set_Thread_Time_Critical);
    if (replacement.Sleep)
        current.Sleep = std::move(replacement.Sleep);
    if (replacement.Beep)
        current.Beep = std::move(replacement.Beep);
    if (replacement.Message_Box)
        current.Message_Box = std::move(replacement.Message_Box);
}

cScoped_Services::~cScoped_Services()
{
    Services() = std::move(Saved);
}

} // namespace platform
