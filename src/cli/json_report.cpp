#include "cli/json_report.h"

#include "cli/top_report.h"
#include "platform/convert.h"

#include <charconv>

namespace {

using cJson = nlohmann::ordered_json;

// A real as the window shows it and exactly.
cJson Real(long double value)
{
    return cJson{{"text", platform::Float_To_Str(value)}, {"exact", Hex_Float(value)}};
}

cJson Optional_Int(const std::optional<int32_t>& value)
{
    return value ? cJson(*value) : cJson(nullptr);
}

cJson Over_Tolerance_Json(const cOver_Tolerance& over)
{
    return cJson{{"over", over.Over},
                 {"count", over.Count ? cJson(*over.Count) : cJson(nullptr)},
                 {"first", over.First ? cJson(*over.First) : cJson(nullptr)}};
}

cJson Worker_Json(const cWorker_Result& worker, const cRun_Details& details)
{
    const size_t row = static_cast<size_t>(worker.Number - 1);
    const std::vector<cTop_Case> none;
    const std::vector<cTop_Case>& top =
        worker.Number >= 1 && row < details.Worker_Top.size() ? details.Worker_Top[row] : none;
    cJson coordinates = cJson::array();
    for (long double value : worker.Coordinates)
        coordinates.push_back(Real(value));
    return cJson{{"number", worker.Number},
                 {"begin", worker.Begin},
                 {"end", worker.End},
                 {"discrete", worker.Discrete},
                 {"seconds", worker.Seconds},
                 {"percent", worker.Percent},
                 {"percent_inner", worker.Percent_Inner},
                 {"deviation", Real(worker.Deviation)},
                 {"failed", worker.Failed},
                 {"coordinates", std::move(coordinates)},
                 {"over_tolerance", Over_Tolerance_Json(worker.Over_Tolerance)},
                 {"top", Top_Json(top, details.Mode)}};
}

cJson Run_Json(const cRun_Result& run)
{
    cJson workers = cJson::array();
    for (const cWorker_Result& worker : run.Workers)
        workers.push_back(Worker_Json(worker, run.Details));
    return cJson{{"cancelled", run.Cancelled},
                 {"seconds", run.Seconds},
                 {"overall",
                  {{"deviation", Real(run.Overall.Deviation)},
                   {"x1", Real(run.Overall.X1)},
                   {"y1", Real(run.Overall.Y1)},
                   {"x2", Real(run.Overall.X2)},
                   {"y2", Real(run.Overall.Y2)}}},
                 {"over_tolerance", Over_Tolerance_Json(run.Over_Tolerance)},
                 {"workers", std::move(workers)},
                 {"partial", run.Details.Partial},
                 {"top", Top_Json(run.Details.Top_Cases, run.Details.Mode)}};
}

} // namespace

std::string Hex_Float(long double value)
{
    // to_chars writes the hexadecimal significand without its "0x"; the digits are exact.
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::hex);
    std::string digits(buffer, result.ptr);
    const bool negative = !digits.empty() && digits.front() == '-';
    const std::string magnitude = negative ? digits.substr(1) : digits;
    if (magnitude == "inf" || magnitude == "nan")
        return digits;
    return (negative ? "-0x" : "0x") + magnitude;
}

nlohmann::ordered_json Json_Report(const cCommand_Line& options, uint32_t thread_count,
                                   const std::vector<cRun_Result>& runs,
                                   const cSeries_Figures& series, unsigned reports)
{
    cJson run_list = cJson::array();
    for (const cRun_Result& run : runs)
        run_list.push_back(Run_Json(run));
    return cJson{
        {"mode", options.Mode == 0 ? "lines" : "intersections"},
        {"engine", options.Engine == cIntersection_Engine::Reference ? "reference" : "fast"},
        {"precision", static_cast<int>(options.Question.Precision)},
        {"grid", {{"values", options.Question.Grid.Values}, {"step", options.Question.Grid.Step}}},
        {"thread_count", thread_count},
        {"runs", std::move(run_list)},
        {"time_min", Optional_Int(series.Time_Min)},
        {"time_max", Optional_Int(series.Time_Max)},
        {"count", Optional_Int(series.Count)},
        {"reports", reports}};
}
