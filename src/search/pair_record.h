#pragma once

#include <array>

namespace search {

// The intersections mode's worst case: the deviation, the two points of each line and the
// intersection by the formula whose deviation set it. At 53 bits every value is a double's,
// held exactly.
struct cPair_Record {
    long double Deviation_Max = 0.0L;
    long double X1_Line1 = 0.0L;
    long double Y1_Line1 = 0.0L;
    long double X2_Line1 = 0.0L;
    long double Y2_Line1 = 0.0L;
    long double X1_Line2 = 0.0L;
    long double Y1_Line2 = 0.0L;
    long double X2_Line2 = 0.0L;
    long double Y2_Line2 = 0.0L;
    long double X12 = 0.0L;
    long double Y12 = 0.0L;

    // Every field in declaration order, for code that treats them alike (copies, comparisons,
    // outputs).
    static constexpr std::array<long double cPair_Record::*, 11> Fields = {
        &cPair_Record::Deviation_Max, &cPair_Record::X1_Line1, &cPair_Record::Y1_Line1,
        &cPair_Record::X2_Line1,      &cPair_Record::Y2_Line1, &cPair_Record::X1_Line2,
        &cPair_Record::Y1_Line2,      &cPair_Record::X2_Line2, &cPair_Record::Y2_Line2,
        &cPair_Record::X12,           &cPair_Record::Y12};
};

} // namespace search
