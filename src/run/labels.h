#pragma once

#include "platform/language.h"

#include <array>
#include <string_view>

namespace run {

// Names of the main window's labels that the run control writes, and their headings as the
// window shows them before the first run (in the user's language where they are used).
struct cLabel_Heading {
    std::string_view Name;
    platform::cText Heading;
};

inline constexpr cLabel_Heading Label_Time_Min{"Label_Time_Min", "Минимальное время, с"};
inline constexpr cLabel_Heading Label_Time_Max{"Label_Time_Max", "Максимальное время, с"};
inline constexpr cLabel_Heading Label_Time_Count{"Label_Time_Count", "Прошло запусков"};
inline constexpr cLabel_Heading Label_Time_Last{"Label_Time_Last", "Последнее время, с"};
inline constexpr cLabel_Heading Label_Deviation_Max{"Label_Deviation_Max", "Макс. погрешность"};
inline constexpr cLabel_Heading Label_X1_Deviation_Max{
    "Label_X1_Deviation_Max", "при X1 (от одной или двух линий (зависит от режима)"};
inline constexpr cLabel_Heading Label_Y1_Deviation_Max{
    "Label_Y1_Deviation_Max", "при Y1 (от одной или двух линий (зависит от режима)"};
inline constexpr cLabel_Heading Label_X2_Deviation_Max{
    "Label_X2_Deviation_Max", "при X2 (от одной или двух линий (зависит от режима)"};
inline constexpr cLabel_Heading Label_Y2_Deviation_Max{
    "Label_Y2_Deviation_Max", "при Y2 (от одной или двух линий (зависит от режима)"};

// What is left of a run with its analysis: the estimate of its time while its workers sweep,
// then the sample's progress; empty otherwise (plain runs never write it).
inline constexpr cLabel_Heading Label_Time_Left{"Label_Time_Left", ""};

// The five overall result labels, in the order the run writes them.
inline constexpr std::array<cLabel_Heading, 5> Overall_Labels{
    Label_Deviation_Max, Label_X1_Deviation_Max, Label_Y1_Deviation_Max, Label_X2_Deviation_Max,
    Label_Y2_Deviation_Max};

// The tracking panel's seven label tables, in column order.
inline constexpr std::string_view Labels_Thread_Number_Busy = "Labels_Thread_Number_Busy";
inline constexpr std::string_view Labels_Thread_Begin_End_Discrete =
    "Labels_Thread_Begin_End_Discrete";
inline constexpr std::string_view Labels_Thread_Part_Size = "Labels_Thread_Part_Size";
inline constexpr std::string_view Labels_Thread_Percent = "Labels_Thread_Percent";
inline constexpr std::string_view Labels_Thread_Time = "Labels_Thread_Time";
inline constexpr std::string_view Labels_Thread_Deviation = "Labels_Thread_Deviation";
inline constexpr std::string_view Labels_Thread_XY = "Labels_Thread_XY";

inline constexpr std::array<std::string_view, 7> Track_Panel_Tables{
    Labels_Thread_Number_Busy, Labels_Thread_Begin_End_Discrete,
    Labels_Thread_Part_Size,   Labels_Thread_Percent,
    Labels_Thread_Time,        Labels_Thread_Deviation,
    Labels_Thread_XY};

} // namespace run
