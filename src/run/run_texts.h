#pragma once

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
