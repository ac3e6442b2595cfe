#pragma once

#include "search/pair_record.h"
#include "search/thread_deviation_lines.h"
#include "support/same_bits.h"
#include "support/worker.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>

inline std::string Hex(long double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%La", value);
    return text;
}

// The deviation and the ten coordinates of two intersections records, bit for bit.
inline void Expect_Same_Record(const search::cPair_Record& fast,
                               const search::cPair_Record& reference)
{
    for (size_t i = 0; i < search::cPair_Record::Fields.size(); ++i) {
        const auto field = search::cPair_Record::Fields[i];
        EXPECT_TRUE(Same_Bits(fast.*field, reference.*field))
            << "field " << i << ": fast " << Hex(fast.*field) << ", reference "
            << Hex(reference.*field);
    }
}
