/*
 * Holds the captions and sentence pieces from which a worker builds its message boxes. The
 * worker's number goes between a heading and a body, so each body starts in mid-sentence. The mode
 * texts end just where the register's value is appended, so their closing spaces and colons belong
 * to the finished sentence.
 */
#pragma once

#include "platform/language.h"

#include <string>

namespace search {

// The workers' report captions and texts, in Russian as the user sees them; each use shows them in
// the user's language.

inline constexpr platform::cText Caption_Calc_K_B_Error = {
    "Ошибка вычисления K и B уравнения прямой."};

inline constexpr platform::cText Caption_Fpu_Mode = {"Неверный режим вычислений long double."};
inline constexpr platform::cText Text_Fpu_Mode_Heading = {"Поток №"};
inline constexpr platform::cText Text_Fpu_Mode_Body = {
    ": сопроцессор считает не с 64-битной мантиссой и округлением к ближайшему, результаты "
    "будут неточными. Управляющее слово: "};

inline constexpr platform::cText Caption_Unexpected = {"Поток прерван непредвиденной ошибкой."};
inline constexpr platform::cText Text_Unexpected_Heading = {"Поток №"};
inline constexpr platform::cText Text_Unexpected_Body = {
    " прерван непредвиденной ошибкой; показан худший случай, найденный до неё.\n\n"};

inline constexpr platform::cText Caption_Sse_Mode = {"Неверный режим вычислений double."};
// Used after Text_Fpu_Mode_Heading, which serves both units.
inline constexpr platform::cText Text_Sse_Mode_Body = {
    ": блок SSE считает не с округлением к ближайшему или обнуляет денормализованные числа, "
    "результаты будут неточными. Регистр MXCSR: "};

} // namespace search
