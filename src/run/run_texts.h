#pragma once

#include "core/question.h"

// The run control's texts and captions, exactly as the user sees them.

inline constexpr const char* Text_Refusal = "Отмена старта. Ещё есть незавершённые потоки.";
inline constexpr const char* Caption_Refusal = "Ну вот неймётся понажимать, да?";
inline constexpr const char* Text_Reset = "----";
inline constexpr const char* Text_Row_Reset = "-";
inline constexpr const char* Text_For = "For: ";
inline constexpr const char* Text_Arrow = "-->";
inline constexpr const char* Text_Step = " с шагом ";
inline constexpr const char* Text_Load = "Числовая нагрузка (порций): ";
inline constexpr const char* Text_Time = "Время работы, с: ";
inline constexpr const char* Text_Done = "100%";
inline constexpr const char* Text_Failed = "Сбой";
inline constexpr const char* Text_Deviation = "Макс. погр.: ";
// After a row's deviation, in the lines mode of a question other than the default one, when
// some of its checks went over the tolerance: " (сверх допуска: 14664)".
inline constexpr const char* Text_Over_Tolerance = " (сверх допуска: ";
// The estimate of the time left during a run with its analysis: "Осталось около 1 мин 20 с".
inline constexpr const char* Text_Time_Left = "Осталось около ";
inline constexpr const char* Text_Hours = " ч";
inline constexpr const char* Text_Minutes = " мин";
inline constexpr const char* Text_Seconds = " с";
// While the sample of an intersections analysis is measured: "Выборка: 40%".
inline constexpr const char* Text_Sample_Progress = "Выборка: ";

// The measures of the intersections mode as the window names them.
inline constexpr const char* Text_Measure = "Мера:";
inline constexpr const char* Text_Measure_Deviation = "Расхождение формул";
inline constexpr const char* Text_Measure_Error_1 = "Погрешность формулы 1";
inline constexpr const char* Text_Measure_Error_2 = "Погрешность формулы 2";

inline const char* Measure_Text(cMeasure measure)
{
    switch (measure) {
    case cMeasure::Error_1:
        return Text_Measure_Error_1;
    case cMeasure::Error_2:
        return Text_Measure_Error_2;
    case cMeasure::Deviation:
        break;
    }
    return Text_Measure_Deviation;
}
