#pragma once

#include <cstddef>

// For a test program that links failing_new.cpp, which replaces the global operator new: once
// armed, the first allocation of exactly `size` bytes made on a thread other than the arming one
// throws std::bad_alloc, as a worker's allocation does when memory runs out. Every other
// allocation, and every one after that, goes to malloc.
void Fail_Next_Worker_Allocation(std::size_t size);
