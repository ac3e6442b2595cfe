/*
 * Gives each intersection measure a Russian caption and returns it by reference to a
 * namespace-scope constant, which callers may keep for the program's lifetime.
 */
#pragma once

#include "core/question.h"
#include "platform/language.h"

namespace core {

// The measures of the intersections mode as the window names them.
inline constexpr platform::cText Text_Measure = {"Мера:"};
inline constexpr platform::cText Text_Measure_Deviation = {"Расхождение формул"};
inline constexpr platform::cText Text_Measure_Error_1 = {"Погрешность формулы 1"};
inline constexpr platform::cText Text_Measure_Error_2 = {"Погрешность формулы 2"};

inline const platform::cText& Measure_Text(cMeasure measure)
{
    switch (measure) {
    case cMeasure::Error_1:
        return Text_Measure_Error_1;
    case cMeasure::Error_2:
        return Text_Measure_Error_2;
    // Leaves the switch for the final return, which also serves a value outside the enumerators.
    case cMeasure::Deviation:
        break;
    }
    return Text_Measure_Deviation;
}

} // namespace core
