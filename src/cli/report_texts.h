/*
 * Fixes the wording of the HTML report at compile time, as constants with no logic or state.
 * Headings and labels start with a capital, while lower-case entries are fragments or values that
 * read on from a label or number. Wording that depends on the language is a platform::cText; the
 * two signs that do not are plain const char*. Being inline, each constant is one object however
 * many sources include the header.
 */
#pragma once

#include "platform/language.h"

namespace cli {

// The report page's texts, with the window's words: Russian in the sources, each use shown in the
// user's language.

namespace report_text {

inline constexpr platform::cText Title{"Отчёт linedrift"};
inline constexpr platform::cText Question{"Вопрос"};
inline constexpr platform::cText Mode{"Режим"};
inline constexpr platform::cText Mode_Lines{"линии"};
inline constexpr platform::cText Mode_Intersections{"пересечения"};
inline constexpr platform::cText Precision{"Точность"};
inline constexpr platform::cText Grid{"Сетка"};
// In the genitive plural, so it reads after a count, as in "1000 значений по оси"; put before the
// number it would be ungrammatical.
inline constexpr platform::cText Grid_Values{"значений по оси"};
inline constexpr platform::cText Grid_Step{"шаг"};
inline constexpr platform::cText Engine{"Движок"};
inline constexpr platform::cText Engine_Fast{"быстрый"};
inline constexpr platform::cText Engine_Reference{"эталонный"};
inline constexpr platform::cText Workers{"Потоков"};
inline constexpr platform::cText Top{"Худших случаев в списке"};
inline constexpr platform::cText Analysis{"Анализ"};
// The same Russian word as No, but here it means "none" rather than the answer to a yes-or-no
// question, so the two stay separate.
inline constexpr platform::cText Analysis_Off{"нет"};
inline constexpr platform::cText Analysis_Tail{"двоичных порядков хвоста"};
inline constexpr platform::cText Analysis_Sample{"пар выборки"};
inline constexpr platform::cText Analysis_Seed{"зерно"};

inline constexpr platform::cText Run{"Прогон"};
// Joins Run_Number and Runs of cReport_Facts. Runs is the larger of the runs asked for and those
// completed: 5 asked and 2 completed give "2 из 5", while 7 completed give "7 из 7".
inline constexpr platform::cText Run_Of{"из"};
inline constexpr platform::cText Run_Time{"Время прогона, с"};
inline constexpr platform::cText Run_Cancelled{"Прогон прерван: результаты неполные."};
// Has no full stop, unlike Run_Cancelled, so the sentence can go on to name what failed with the
// lower-case words below.
inline constexpr platform::cText Run_Failed{"Сбой, результаты неполные"};
inline constexpr platform::cText Failed_Worker{"поток"};
inline constexpr platform::cText Failed_Analysis{"анализ"};
inline constexpr platform::cText Failed_Sample{"выборка"};

inline constexpr platform::cText Overall{"Худший случай прогона"};
inline constexpr platform::cText Deviation{"Погрешность"};
inline constexpr platform::cText Over_Tolerance{"Сверх допуска"};
inline constexpr platform::cText Yes{"да"};
inline constexpr platform::cText No{"нет"};

inline constexpr platform::cText Worker_Rows{"Потоки"};
inline constexpr platform::cText Worker{"Поток"};
inline constexpr platform::cText Begin{"Начало"};
inline constexpr platform::cText End{"Конец"};
inline constexpr platform::cText Discrete{"Дискрет"};
inline constexpr platform::cText Seconds{"Время, с"};
inline constexpr platform::cText Percent{"Готово, %"};
inline constexpr platform::cText Coordinates{"Координаты"};
inline constexpr platform::cText Failed{"Сбой"};

inline constexpr platform::cText Top_Cases{"Худшие случаи"};
inline constexpr platform::cText Top_Cases_Partial{"Худшие случаи (неполный список)"};
// A sign rather than a word, so it has no translation and needs no cText.
inline constexpr const char* Rank = "№";
inline constexpr platform::cText Formula{"Формула"};
inline constexpr platform::cText True_Error{"Истинная погрешность"};
inline constexpr platform::cText True_Error_Ulps{"в ulp"};
inline constexpr platform::cText Exact_Point{"Точная точка X, Y"};
inline constexpr platform::cText Nearer{"Ближе к истине по X, Y"};
inline constexpr platform::cText Nearer_Tie{"поровну"};
inline constexpr const char* No_Truth = "—";

inline constexpr platform::cText Figures{"Числа анализа"};
inline constexpr platform::cText Binade{"Двоичный порядок k"};
inline constexpr platform::cText Count{"Число"};
// Zero lies in no binade, having no leading binary digit, so exact zeros need a label of their own
// beside the values of k.
inline constexpr platform::cText Zero{"ровно 0"};
inline constexpr platform::cText Checks_By_Binade{"Проверки линий по двоичным порядкам"};
inline constexpr platform::cText Pairs_By_Binade{"Хвост: пары по двоичным порядкам"};
inline constexpr platform::cText Sample{"Выборка"};
inline constexpr platform::cText Sample_Stopped{"Выборка остановлена: её нет в анализе."};
inline constexpr platform::cText Sample_Pairs{"Пар"};
inline constexpr platform::cText Median_Ulps{"Медиана, ulp"};
inline constexpr platform::cText Max_Ulps{"Максимум, ulp"};
inline constexpr platform::cText Formula_1{"Формула 1"};
inline constexpr platform::cText Formula_2{"Формула 2"};
inline constexpr platform::cText Pictures{"Графики анализа"};

} // namespace report_text

} // namespace cli
