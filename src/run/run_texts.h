#pragma once

#include "platform/language.h"

namespace run {

// The run control's texts and captions, in Russian as the user sees them; each use shows them in
// the user's language.

inline constexpr platform::cText Text_Refusal = {"Отмена старта. Ещё есть незавершённые потоки."};
inline constexpr platform::cText Caption_Refusal = {"Ну вот неймётся понажимать, да?"};
inline constexpr const char* Text_Reset = "----";
inline constexpr const char* Text_Row_Reset = "-";
inline constexpr const char* Text_For = "For: ";
inline constexpr const char* Text_Arrow = "-->";
inline constexpr platform::cText Text_Step = {" с шагом "};
inline constexpr platform::cText Text_Load = {"Числовая нагрузка (порций): "};
inline constexpr platform::cText Text_Time = {"Время работы, с: "};
inline constexpr const char* Text_Done = "100%";
inline constexpr platform::cText Text_Failed = {"Сбой"};
inline constexpr platform::cText Text_Deviation = {"Макс. погр.: "};
// After a row's deviation, in the lines mode of a question other than the default one, when
// some of its checks went over the tolerance: " (сверх допуска: 14664)".
inline constexpr platform::cText Text_Over_Tolerance = {" (сверх допуска: "};
// The estimate of the time left during a run with its analysis: "Осталось около 1 мин 20 с".
inline constexpr platform::cText Text_Time_Left = {"Осталось около "};
inline constexpr platform::cText Text_Hours = {" ч"};
inline constexpr platform::cText Text_Minutes = {" мин"};
inline constexpr platform::cText Text_Seconds = {" с"};
// While the sample of an intersections analysis is measured: "Выборка: 40%".
inline constexpr platform::cText Text_Sample_Progress = {"Выборка: "};

} // namespace run
