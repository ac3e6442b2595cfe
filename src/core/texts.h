#pragma once

#include "platform/language.h"

namespace core {

// The line arithmetic's report texts and captions, as the sources hold them (Russian); each use
// shows them in the user's language.

inline constexpr platform::cText Text_Compare_Heading = {
    "Ошибка точности сравнения чисел long double.\n\n"};
inline constexpr platform::cText Text_Compare_Required = {"Требуемая погрешность: 4.6873e-04L.\n"};
inline constexpr platform::cText Text_Compare_Found = {"Обнаруженная погрешность: "};
inline constexpr platform::cText Caption_Compare = {
    "Выход за пределы необходимой погрешности long double."};

inline constexpr platform::cText Text_Line_Heading = {
    "Ошибка точности расчёта K и B уравнения прямой (самоконтроль обратным расчётом X и Y).\n\n"};
inline constexpr platform::cText Text_Line_Input = {"Исходные данные: "};
inline constexpr platform::cText Text_Line_Result = {"Расчётные данные: "};
inline constexpr platform::cText Text_Line_Check = {"Проверочные данные: "};

} // namespace core
