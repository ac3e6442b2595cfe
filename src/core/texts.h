#pragma once

namespace core {

// The line arithmetic's report texts and captions, exactly as the user sees them.

inline constexpr const char* Text_Compare_Heading = "Ошибка точности сравнения чисел long double.\n\n";
inline constexpr const char* Text_Compare_Required = "Требуемая погрешность: 4.6873e-04L.\n";
inline constexpr const char* Text_Compare_Found = "Обнаруженная погрешность: ";
inline constexpr const char* Caption_Compare = "Выход за пределы необходимой погрешности long double.";

inline constexpr const char* Text_Line_Heading =
    "Ошибка точности расчёта K и B уравнения прямой (самоконтроль обратным расчётом X и Y).\n\n";
inline constexpr const char* Text_Line_Input = "Исходные данные: ";
inline constexpr const char* Text_Line_Result = "Расчётные данные: ";
inline constexpr const char* Text_Line_Check = "Проверочные данные: ";

} // namespace core
