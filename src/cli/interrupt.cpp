#include "cli/interrupt.h"

#include "search/shared_state.h"

#include <atomic>
#include <unistd.h>

namespace {

// The handler touches nothing but these lock-free atomics and _exit, all async-signal-safe.
std::atomic<int> Interrupt_Count{0};
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<uint8_t>::is_always_lock_free);

void On_Interrupt(int)
{
    if (Interrupt_Count.fetch_add(1, std::memory_order_relaxed) > 0)
        _exit(130);
    Cancel_Flag.store(1, std::memory_order_relaxed);
}

} // namespace

cInterrupt_Handler::cInterrupt_Handler()
{
    Interrupt_Count.store(0, std::memory_order_relaxed);
    struct sigaction action {};
    action.sa_handler = On_Interrupt;
    sigemptyset(&action.sa_mask);
    // Restarted system calls: a Ctrl-C must not make a write to the terminal fail.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &Previous);
}

cInterrupt_Handler::~cInterrupt_Handler()
{
    sigaction(SIGINT, &Previous, nullptr);
}

bool Interrupted()
{
    return Interrupt_Count.load(std::memory_order_relaxed) > 0;
}

void Reapply_Interrupt()
{
    if (Interrupted())
        Cancel_Flag.store(1, std::memory_order_relaxed);
}
