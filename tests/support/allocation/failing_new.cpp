#include "support/allocation/failing_new.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

namespace {

std::atomic<std::size_t> Failing_Size{0}; // 0: disarmed
std::atomic<std::thread::id> Arming_Thread{};

} // namespace

void Fail_Next_Worker_Allocation(std::size_t size)
{
    Arming_Thread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    // Release: an allocation that sees the size also sees the arming thread.
    Failing_Size.store(size, std::memory_order_release);
}

void* operator new(std::size_t size)
{
    if (size != 0 && Failing_Size.load(std::memory_order_acquire) == size &&
        std::this_thread::get_id() != Arming_Thread.load(std::memory_order_relaxed)) {
        std::size_t armed = size;
        // Only one allocation fails, however many threads get here at once.
        if (Failing_Size.compare_exchange_strong(armed, 0, std::memory_order_relaxed)) {
            throw std::bad_alloc();
        }
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

// The non-throwing forms (the standard library's temporary buffers use them) take the same
// memory, so that every delete above frees what they gave.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return std::malloc(size == 0 ? 1 : size);
}

void operator delete(void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}
