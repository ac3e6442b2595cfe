/*
 * Holds the wording of headings, titles, axes, legends and hover texts as constants that the
 * layout code joins into longer strings. Several are fragments, so their word order and spacing
 * depend on the code that joins them. The type is written platform::cText because plot has a cText
 * of its own, a placed line of text.
 */
#pragma once

#include "platform/language.h"

// The pictures' texts, in the window's language.

namespace plot {

inline constexpr platform::cText Text_Heading_Lines = {"Анализ линий"};
inline constexpr platform::cText Text_Heading_Intersections = {"Анализ пересечений"};
inline constexpr platform::cText Text_Precision_64 = {"64 бита (long double)"};
inline constexpr platform::cText Text_Precision_53 = {"53 бита (double)"};
inline constexpr platform::cText Text_Grid = {"сетка"};
inline constexpr platform::cText Text_Grid_Step = {"с шагом"};
inline constexpr platform::cText Text_Partial_Heading = {"неполные данные: прогон прерван"};
// The leading space is part of the text: Titled appends it straight to the title.
inline constexpr platform::cText Text_Partial = {" (неполные)"};

// Titled may add a colon and the measure's name, or the partial mark, so the titles end without
// punctuation.
inline constexpr platform::cText Text_Histogram_Title = {
    "Отклонения проверок линий по двоичным порядкам"};
inline constexpr platform::cText Text_Tail_Title = {"Хвост: точное число пар по двоичным порядкам"};
inline constexpr platform::cText Text_Heat_Map_Title_Lines = {
    "Худшее отклонение линий по первой точке"};
inline constexpr platform::cText Text_Heat_Map_Title_Intersections = {
    "Худшее отклонение пар по началу линии 1"};
inline constexpr platform::cText Text_Heat_Map_Title_Errors = {
    "Худшая погрешность пар по началу линии 1"};
inline constexpr platform::cText Text_Sample_Title = {"Выборка"};
inline constexpr platform::cText Text_Sample_Pairs = {"пар"};
inline constexpr platform::cText Text_Sample_Seed = {"зерно"};
inline constexpr platform::cText Text_Sample_Errors = {"ошибки формул в ulp"};

inline constexpr platform::cText Text_Axis_Checks = {"Число проверок"};
inline constexpr platform::cText Text_Axis_Pairs = {"Число пар"};
inline constexpr platform::cText Text_Axis_Deviation = {
    "Отклонение d, двоичный порядок: 2ᵏ ≤ d < 2ᵏ⁺¹"};
inline constexpr platform::cText Text_Axis_Error = {
    "Погрешность e, двоичный порядок: 2ᵏ ≤ e < 2ᵏ⁺¹"};
inline constexpr platform::cText Text_Axis_Ulps = {
    "Ошибка e в ulp, двоичный порядок: 2ᵏ ≤ e < 2ᵏ⁺¹"};
inline constexpr platform::cText Text_Tolerance = {"допуск"};
inline constexpr platform::cText Text_Tolerance_Below = {"← допуск"};
inline constexpr platform::cText Text_Empty_Tail = {"Хвост пуст: все отклонения равны 0"};
inline constexpr platform::cText Text_Empty_Sample = {"Выборка пуста"};
inline constexpr platform::cText Text_No_Data = {"Нет данных"};

inline constexpr platform::cText Text_Worst = {"худшее отклонение"};
inline constexpr platform::cText Text_Worst_Error = {"худшая погрешность"};
inline constexpr platform::cText Text_No_Pairs = {"нет пар"};

inline constexpr platform::cText Text_Formula_1 = {"Формула 1"};
inline constexpr platform::cText Text_Formula_2 = {"Формула 2"};
// Errors_Text puts a value and the unit after each of these two words, as in "медиана 0.5 ulp,
// максимум 2 ulp".
inline constexpr platform::cText Text_Median = {"медиана"};
inline constexpr platform::cText Text_Max = {"максимум"};
inline constexpr const char* Text_Ulp = "ulp";
// Share_Text joins this with Text_Nearer_By and an axis letter, giving "Ближе к истине по X"; the
// panel also uses it alone as a heading.
inline constexpr platform::cText Text_Nearer = {"Ближе к истине"};
inline constexpr platform::cText Text_Nearer_By = {"по"};
inline constexpr platform::cText Text_Tie = {"поровну"};

} // namespace plot
