/*
 * Compares two results field by field for tests of a fast path against a reference. Equality is
 * decided on bits through Same_Bits, and a mismatch is reported with its index and both values.
 */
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
    // %La prints the mantissa in hexadecimal without rounding, so values that differ only in the
    // last bit still read differently.
    std::snprintf(text, sizeof text, "%La", value);
    return text;
}

// The deviation and the ten coordinates of two intersections records, bit for bit.
inline void Expect_Same_Record(const search::cPair_Record& fast,
                               const search::cPair_Record& reference)
{
    const auto fast_values = fast.Values();
    const auto reference_values = reference.Values();
    for (size_t i = 0; i < fast_values.size(); ++i) {
        // EXPECT_TRUE does not stop the loop, so one run lists every differing field.
        EXPECT_TRUE(Same_Bits(fast_values[i], reference_values[i]))
            << "field " << i << ": fast " << Hex(fast_values[i]) << ", reference "
            << Hex(reference_values[i]);
    }
}

inline void Expect_Same_Record(const search::cThread_Deviation_Lines& fast,
                               const search::cThread_Deviation_Lines& reference)
{
    Expect_Same_Record(fast.Results, reference.Results);
}
