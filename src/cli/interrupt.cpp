#include "cli/interrupt.h"

#include "cli/output_file.h"

#include <atomic>
#include <unistd.h>

namespace cli {

namespace {

// The handler touches nothing but these lock-free atomics, the temporary output files (unlink) and
// _exit, all async-signal-safe; it may run on any thread. The exchange decides which signal was the
// first; relaxed is enough, as nothing else is published with it (Cancel_Flag is relaxed by
// design).
std::atomic<int> First_Signal{0};
// The one thing of the program that a signal handler must reach: the Cancel_Flag of the session
// whose handler is installed (null while none is). Set before the handler is installed and
// cleared after it is restored.
std::atomic<std::atomic<uint8_t>*> Cancel_Target{nullptr};
static_assert(std::atomic<std::atomic<uint8_t>*>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<uint8_t>::is_always_lock_free);

void On_Interrupt(int signal_number)
{
    int none = 0;
    if (!First_Signal.compare_exchange_strong(none, signal_number, std::memory_order_relaxed)) {
        // Ends at once, leaving no partial output file behind.
        Remove_Temporary_Outputs();
        _exit(128 + signal_number);
    }
    if (std::atomic<uint8_t>* cancel_flag = Cancel_Target.load(std::memory_order_relaxed)) {
        cancel_flag->store(1, std::memory_order_relaxed);
    }
}

} // namespace

cInterrupt_Handler::cInterrupt_Handler(std::atomic<uint8_t>& cancel_flag)
{
    First_Signal.store(0, std::memory_order_relaxed);
    Cancel_Target.store(&cancel_flag, std::memory_order_relaxed);
    struct sigaction action {};
    action.sa_handler = On_Interrupt;
    // The handler is not re-entered by another of the three while it runs.
    sigemptyset(&action.sa_mask);
    for (const int signal_number : Interrupt_Signals) {
        sigaddset(&action.sa_mask, signal_number);
    }
    // Restarted system calls: a signal must not make a write to the terminal fail.
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i) {
        sigaction(Interrupt_Signals[i], &action, &Previous[i]);
    }
}

cInterrupt_Handler::~cInterrupt_Handler()
{
    for (int i = 0; i < 3; ++i) {
        sigaction(Interrupt_Signals[i], &Previous[i], nullptr);
    }
    Cancel_Target.store(nullptr, std::memory_order_relaxed);
}

bool Interrupted()
{
    return First_Signal.load(std::memory_order_relaxed) != 0;
}

int Interrupt_Signal()
{
    return First_Signal.load(std::memory_order_relaxed);
}

void Reapply_Interrupt()
{
    std::atomic<uint8_t>* cancel_flag = Cancel_Target.load(std::memory_order_relaxed);
    if (Interrupted() && cancel_flag) {
        cancel_flag->store(1, std::memory_order_relaxed);
    }
}

} // namespace cli
