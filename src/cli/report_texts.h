#pragma once

// The report page's texts, in the window's language and with the window's words.

namespace report_text {

inline constexpr const char* Title = "Отчёт linedrift";
inline constexpr const char* Question = "Вопрос";
inline constexpr const char* Mode = "Режим";
inline constexpr const char* Mode_Lines = "линии";
inline constexpr const char* Mode_Intersections = "пересечения";
inline constexpr const char* Precision = "Точность";
inline constexpr const char* Grid = "Сетка";
inline constexpr const char* Grid_Values = "значений по оси";
inline constexpr const char* Grid_Step = "шаг";
inline constexpr const char* Engine = "Движок";
inline constexpr const char* Engine_Fast = "быстрый";
inline constexpr const char* Engine_Reference = "эталонный";
inline constexpr const char* Workers = "Потоков";
inline constexpr const char* Top = "Худших случаев в списке";
inline constexpr const char* Analysis = "Анализ";
inline constexpr const char* Analysis_Off = "нет";
inline constexpr const char* Analysis_Tail = "двоичных порядков хвоста";
inline constexpr const char* Analysis_Sample = "пар выборки";
inline constexpr const char* Analysis_Seed = "зерно";

inline constexpr const char* Run = "Прогон";
inline constexpr const char* Run_Of = "из";
inline constexpr const char* Run_Time = "Время прогона, с";
inline constexpr const char* Run_Cancelled = "Прогон прерван: результаты неполные.";
inline constexpr const char* Run_Failed = "Сбой, результаты неполные";
inline constexpr const char* Failed_Worker = "поток";
inline constexpr const char* Failed_Analysis = "анализ";
inline constexpr const char* Failed_Sample = "выборка";

inline constexpr const char* Overall = "Худший случай прогона";
inline constexpr const char* Deviation = "Погрешность";
inline constexpr const char* Over_Tolerance = "Сверх допуска";
inline constexpr const char* Yes = "да";
inline constexpr const char* No = "нет";

inline constexpr const char* Worker_Rows = "Потоки";
inline constexpr const char* Worker = "Поток";
inline constexpr const char* Begin = "Начало";
inline constexpr const char* End = "Конец";
inline constexpr const char* Discrete = "Дискрет";
inline constexpr const char* Seconds = "Время, с";
inline constexpr const char* Percent = "Готово, %";
inline constexpr const char* Coordinates = "Координаты";
inline constexpr const char* Failed = "Сбой";

inline constexpr const char* Top_Cases = "Худшие случаи";
inline constexpr const char* Top_Cases_Partial = "Худшие случаи (неполный список)";
inline constexpr const char* Rank = "№";
inline constexpr const char* Formula = "Формула";
inline constexpr const char* True_Error = "Истинная погрешность";
inline constexpr const char* True_Error_Ulps = "в ulp";
inline constexpr const char* Exact_Point = "Точная точка X, Y";
inline constexpr const char* Nearer = "Ближе к истине по X, Y";
inline constexpr const char* Nearer_Tie = "поровну";
inline constexpr const char* No_Truth = "—";

inline constexpr const char* Figures = "Числа анализа";
inline constexpr const char* Binade = "Двоичный порядок k";
inline constexpr const char* Count = "Число";
inline constexpr const char* Zero = "ровно 0";
inline constexpr const char* Checks_By_Binade = "Проверки линий по двоичным порядкам";
inline constexpr const char* Pairs_By_Binade = "Хвост: пары по двоичным порядкам";
inline constexpr const char* Sample = "Выборка";
inline constexpr const char* Sample_Stopped = "Выборка остановлена: её нет в анализе.";
inline constexpr const char* Sample_Pairs = "Пар";
inline constexpr const char* Median_Ulps = "Медиана, ulp";
inline constexpr const char* Max_Ulps = "Максимум, ulp";
inline constexpr const char* Formula_1 = "Формула 1";
inline constexpr const char* Formula_2 = "Формула 2";
inline constexpr const char* Pictures = "Графики анализа";

} // namespace report_text
