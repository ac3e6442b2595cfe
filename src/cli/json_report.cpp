/*
 * Builds the JSON report from the bottom up: small converters turn reals, optionals and binade
 * counts into values, Worker_Json and Run_Json assemble those, and Json_Report adds the settings
 * and the series' figures. The objects are ordered_json, so the order of insertion here is the
 * order in the output. Long doubles mostly go out as strings, a display text beside an exact
 * hexadecimal form, because a JSON number is commonly read back as a double and would lose bits.
 */
#include "cli/json_report.h"

#include "cli/top_report.h"
#include "exact/rational.h"
#include "platform/convert.h"

#include <charconv>

namespace cli {
using namespace run;

namespace {

using cJson = nlohmann::ordered_json;

// A real as the window shows it and exactly.
cJson Real(long double value)
{
    // The library reads a braced list as an object only when each element is a pair that starts
    // with a string; otherwise it becomes an array.
    return cJson{{"text", platform::Float_To_Str(value)}, {"exact", Hex_Float(value)}};
}

} // namespace

nlohmann::ordered_json Measured_Json(long double value, const mpq_class& exact)
{
    return cJson{{"text", platform::Float_To_Str(value)},
                 {"exact", Hex_Float(value)},
                 {"rational", Rational_Text(exact)}};
}

const char* Measure_Name(cMeasure measure)
{
    // Deviation leaves the switch by break, so the last line serves it and also gives the function
    // a result on every path.
    switch (measure) {
    case cMeasure::Error_1:
        return "error-1";
    case cMeasure::Error_2:
        return "error-2";
    case cMeasure::Deviation:
        break;
    }
    return "deviation";
}

namespace {

cJson Optional_Int(const std::optional<int32_t>& value)
{
    return value ? cJson(*value) : cJson(nullptr);
}

cJson Binades_Json(const cBinade_Counts& counts)
{
    // Highest binade first, as the pictures read.
    cJson binades = cJson::object();
    // The reverse walk sets the printed order, as ordered_json does not sort: counts of 5 for
    // binade -3 and 7 for binade 2 give {"2": 7, "-3": 5}.
    for (auto it = counts.rbegin(); it != counts.rend(); ++it) {
        binades[std::to_string(it->first)] = it->second;
    }
    return binades;
}

cJson Optional_Real(const std::optional<long double>& value)
{
    return value ? Real(*value) : cJson(nullptr);
}

// Median and Max are cast to double and written as plain JSON numbers, without the exact form that
// Real adds. A missing one is written as null, so both keys are present in either case.
cJson Formula_Json(const cFormula_Errors& errors)
{
    cJson ulps = Binades_Json(errors.Ulps);
    return cJson{{"ulps", {{"zero", errors.Zero}, {"binades", std::move(ulps)}}},
                 {"median", errors.Median ? cJson(static_cast<double>(*errors.Median)) : cJson()},
                 {"max", errors.Max ? cJson(static_cast<double>(*errors.Max)) : cJson()}};
}

cJson Nearer_Json(const cNearer& nearer)
{
    return cJson{{"1", nearer.Formula_1}, {"2", nearer.Formula_2}, {"tie", nearer.Tie}};
}

cJson Optional_Bound(const std::optional<int>& bound)
{
    return bound ? cJson(*bound) : cJson(nullptr);
}

} // namespace

nlohmann::ordered_json Analysis_Json(const cAnalysis& analysis)
{
    cJson json = cJson::object();
    // A part that the analysis does not hold leaves its key out altogether, so a reader must test
    // for the key and not for null.
    if (analysis.Histogram) {
        json["histogram"] = {{"zero", analysis.Histogram->Zero},
                             {"binades", Binades_Json(analysis.Histogram->Binades)}};
    }
    if (analysis.Tail) {
        json["tail"] = {{"binades", Binades_Json(analysis.Tail->Binades)},
                        {"from", Optional_Bound(analysis.Tail->From)},
                        {"to", Optional_Bound(analysis.Tail->To)}};
    }
    if (analysis.Heat_Map) {
        cJson worst = cJson::array();
        for (const auto& row : analysis.Heat_Map->Worst) {
            cJson cells = cJson::array();
            // A cell without a value is pushed as null and not skipped; skipping it would shift
            // the later cells of the row to wrong columns.
            for (const std::optional<long double>& cell : row) {
                cells.push_back(Optional_Real(cell));
            }
            worst.push_back(std::move(cells));
        }
        json["heat_map"] = {{"x1", analysis.Heat_Map->X1},
                            {"y1", analysis.Heat_Map->Y1},
                            {"worst", std::move(worst)}};
    }
    // The sample differs from the parts above: in intersections mode its key is written even
    // without a sample, as null, and in lines mode it is left out.
    if (analysis.Mode == cMode::Intersections) {
        if (analysis.Sample) {
            const cSample& sample = *analysis.Sample;
            json["sample"] = {
                {"size", sample.Size},
                {"seed", sample.Seed},
                {"formula_1", Formula_Json(sample.Formula_1)},
                {"formula_2", Formula_Json(sample.Formula_2)},
                {"nearer",
                 {{"x", Nearer_Json(sample.Nearer_X)}, {"y", Nearer_Json(sample.Nearer_Y)}}}};
        } else {
            json["sample"] = nullptr;
        }
    }
    json["partial"] = analysis.Partial;
    return json;
}

namespace {

cJson Optional_Analysis(const std::optional<cAnalysis>& analysis)
{
    return analysis ? Analysis_Json(*analysis) : cJson(nullptr);
}

cJson Over_Tolerance_Json(const cOver_Tolerance& over)
{
    return cJson{{"over", over.Over},
                 {"count", over.Count ? cJson(*over.Count) : cJson(nullptr)},
                 {"first", over.First ? cJson(*over.First) : cJson(nullptr)}};
}

cJson Worker_Json(const cWorker_Result& worker, const cRun_Details& details, bool analysis)
{
    // Worker numbers count from 1, so worker 1 has row 0. The test of Number below comes before
    // the row is used, because a Number of 0 would wrap to a huge index.
    const size_t row = static_cast<size_t>(worker.Number - 1);
    // A named empty list, so that the reference below has a living object to bind to when the
    // worker has no row; its "top" is then built from no cases.
    const std::vector<cTop_Case> none;
    const std::vector<cTop_Case>& top =
        worker.Number >= 1 && row < details.Worker_Top.size() ? details.Worker_Top[row] : none;
    cJson coordinates = cJson::array();
    for (long double value : worker.Coordinates) {
        coordinates.push_back(Real(value));
    }
    cJson json{{"number", worker.Number},
               {"begin", worker.Begin},
               {"end", worker.End},
               {"discrete", worker.Discrete},
               {"seconds", worker.Seconds},
               {"percent", worker.Percent},
               {"percent_inner", worker.Percent_Inner},
               {"deviation", Measured_Json(worker.Deviation, worker.Rational)},
               {"failed", worker.Failed},
               {"coordinates", std::move(coordinates)},
               {"over_tolerance", Over_Tolerance_Json(worker.Over_Tolerance)},
               {"top", Top_Json(top, details.Mode, details.Question.Measure)}};
    // Without the request the key is absent; with it, a worker that has no analysis gets null.
    if (analysis) {
        json["analysis"] = Optional_Analysis(worker.Analysis);
    }
    return json;
}

cJson Run_Json(const cRun_Result& run, bool analysis)
{
    cJson workers = cJson::array();
    for (const cWorker_Result& worker : run.Workers) {
        workers.push_back(Worker_Json(worker, run.Details, analysis));
    }
    cJson json{
        {"cancelled", run.Cancelled},
        {"seconds", run.Seconds},
        {"overall",
         {{"deviation", Measured_Json(run.Overall.Deviation, run.Overall_Rational)},
          {"x1", Real(run.Overall.X1)},
          {"y1", Real(run.Overall.Y1)},
          {"x2", Real(run.Overall.X2)},
          {"y2", Real(run.Overall.Y2)}}},
        {"over_tolerance", Over_Tolerance_Json(run.Over_Tolerance)},
        {"workers", std::move(workers)},
        {"partial", run.Details.Partial},
        {"top", Top_Json(run.Details.Top_Cases, run.Details.Mode, run.Details.Question.Measure)}};
    if (analysis) {
        json["analysis"] = Optional_Analysis(run.Details.Analysis);
    }
    // Present only for a recorded failure; a run can be partial without this key.
    if (run.Details.Failure) {
        json["failed"] = {{"what", run.Details.Failure->What}, {"why", run.Details.Failure->Why}};
    }
    return json;
}

} // namespace

std::string Hex_Float(long double value)
{
    // to_chars writes the hexadecimal significand without its "0x"; the digits are exact.
    char buffer[64];
    // Without a precision argument to_chars writes the shortest digits that read back to the same
    // value, whatever the locale. A 64-bit significand takes 16 hexadecimal digits, so sign, point
    // and exponent fit in the buffer too.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::hex);
    std::string digits(buffer, result.ptr);
    // The sign is split off so that the prefix can go between it and the digits: "-1.8p+1" becomes
    // "-0x1.8p+1".
    const bool negative = !digits.empty() && digits.front() == '-';
    const std::string magnitude = negative ? digits.substr(1) : digits;
    // These have no digits to prefix and are returned with their sign, so "-inf" stays as it is.
    if (magnitude == "inf" || magnitude == "nan") {
        return digits;
    }
    return (negative ? "-0x" : "0x") + magnitude;
}

nlohmann::ordered_json Json_Report(const cCommand_Line& options, uint32_t thread_count,
                                   const std::vector<cRun_Result>& runs,
                                   const cSeries_Figures& series, unsigned reports)
{
    cJson run_list = cJson::array();
    for (const cRun_Result& run : runs) {
        run_list.push_back(Run_Json(run, options.Analysis));
    }
    // The engine is written in both modes. The figures of the series become null when they are
    // absent, so their keys can be relied on.
    return cJson{
        {"mode", options.Mode == cMode::Lines ? "lines" : "intersections"},
        {"engine", options.Engine == cIntersection_Engine::Reference ? "reference" : "fast"},
        {"precision", static_cast<int>(options.Question.Precision)},
        {"grid", {{"values", options.Question.Grid.Values}, {"step", options.Question.Grid.Step}}},
        {"measure", Measure_Name(options.Question.Measure)},
        {"thread_count", thread_count},
        {"runs", std::move(run_list)},
        {"time_min", Optional_Int(series.Time_Min)},
        {"time_max", Optional_Int(series.Time_Max)},
        {"count", Optional_Int(series.Count)},
        {"reports", reports}};
}

} // namespace cli
