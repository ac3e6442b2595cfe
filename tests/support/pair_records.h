#pragma once

#include "search/pair_record.h"
#include "search/thread_deviation_lines.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>

// Whether two extended values have the same 80 bits.
inline bool Same_Bits(long double a, long double b)
{
    return std::memcmp(&a, &b, 10) == 0;
}

inline std::string Hex(long double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%La", value);
    return text;
}

// The deviation and the ten coordinates of two intersections records, bit for bit.
inline void Expect_Same_Record(const cPair_Record& fast, const cPair_Record& reference)
{
    for (size_t i = 0; i < cPair_Record::Fields.size(); ++i) {
        const auto field = cPair_Record::Fields[i];
        EXPECT_TRUE(Same_Bits(fast.*field, reference.*field))
            << "field " << i << ": fast " << Hex(fast.*field) << ", reference "
            << Hex(reference.*field);
    }
}

// Starts a prepared worker the way a run does and waits until it has published (Busy = 0).
inline void Run_To_End(cThread_Deviation_Lines& worker)
{
    worker.Busy.store(1);
    worker.Resume();
    while (worker.Busy.load(std::memory_order_acquire) != 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
