#include "platform/convert.h"
#include "run/labels.h"
#include "run/run_search.h"

#include <stdexcept>

namespace run {
using namespace core;

namespace {

std::string Truncated(float value)
{
    return std::to_string(static_cast<int32_t>(value));
}

} // namespace

void Button_StartClick(cDisplay& Form, cSession& session, const cSeries_Request& request)
{
    if (Refuse_Start_During_Run(session)) {
        return;
    }
    // Held for every run of the series, whatever its caller does with its own.
    const cSeries_Request series = request;
    if (!series.Question.Grid.Is_Valid()) {
        throw std::invalid_argument("the grid of " + std::to_string(series.Question.Grid.Values) +
                                    " values, step " + std::to_string(series.Question.Grid.Step) +
                                    ", is not valid");
    }
    float Time_Max = 0.0f;
    float Time_Min = 1e10f;
    const int32_t N = platform::Str_To_Int(series.Runs_Text);
    if (!series.Mode) {
        return;
    }

    for (int32_t i = 0; i < N; ++i) {
        cRun_End end;
        // The series' labels come right after the run's time and tone, before its sample and
        // details, so that they never disagree with Label_Time_Last for longer than the tone.
        const auto timed = [&](long double seconds) {
            end.Seconds = seconds;
            // The run's time as Label_Time_Last shows it.
            const auto T = static_cast<long double>(Whole_Seconds(seconds));
            if (T > static_cast<long double>(Time_Max)) {
                Time_Max = static_cast<float>(T);
            }
            if (T < static_cast<long double>(Time_Min)) {
                Time_Min = static_cast<float>(T);
            }
            Form.Set_Caption(Label_Time_Max.Name, Truncated(Time_Max));
            Form.Set_Caption(Label_Time_Min.Name, Truncated(Time_Min));
            Form.Set_Caption(Label_Time_Count.Name, std::to_string(i + 1));
            end.Time_Max = static_cast<int32_t>(Time_Max);
            end.Time_Min = static_cast<int32_t>(Time_Min);
            end.Count = i + 1;
        };
        const std::optional<cRun_Outcome> outcome = Run_Search(Form, session, series, timed);
        // A refused run ends the series: its next runs would be refused too, one box each.
        if (!outcome) {
            return;
        }
        end.Cancelled = session.Cancel_Flag.load(std::memory_order_relaxed) != 0;
        end.Overall = outcome->Overall;
        end.Worker_Failed = outcome->Worker_Failed;
        end.Failure = outcome->Failure;
        Form.Run_Ended(end);
        // The run is complete with what its workers found; a failure ends the series as an error
        // (one a worker had, the worker reported itself).
        if (end.Failure && !end.Worker_Failed) {
            throw std::runtime_error("the run's " + end.Failure->What +
                                     " failed: " + end.Failure->Why);
        }
        if (end.Cancelled || end.Worker_Failed) {
            return;
        }
    }
}

} // namespace run
