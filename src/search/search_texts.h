#pragma once

#include <string>

namespace search {

// The workers' report captions and texts, exactly as the user sees them.

inline constexpr const char* Caption_Calc_K_B_Error = "Ошибка вычисления K и B уравнения прямой.";

inline const std::string Caption_Fpu_Mode = "Неверный режим вычислений long double.";
inline const std::string Text_Fpu_Mode_Heading = "Поток №";
inline const std::string Text_Fpu_Mode_Body =
    ": сопроцессор считает не с 64-битной мантиссой и округлением к ближайшему, результаты "
    "будут неточными. Управляющее слово: ";

inline const std::string Caption_Unexpected = "Поток прерван непредвиденной ошибкой.";
inline const std::string Text_Unexpected_Heading = "Поток №";
inline const std::string Text_Unexpected_Body =
    " прерван непредвиденной ошибкой; показан худший случай, найденный до неё.\n\n";

inline const std::string Caption_Sse_Mode = "Неверный режим вычислений double.";
inline const std::string Text_Sse_Mode_Body =
    ": блок SSE считает не с округлением к ближайшему или обнуляет денормализованные числа, "
    "результаты будут неточными. Регистр MXCSR: ";

} // namespace search
