#include "platform/convert.h"
#include "run/labels.h"
#include "run/run_search.h"
#include "search/shared_state.h"

#include <stdexcept>

namespace {

std::string Truncated(float value)
{
    return std::to_string(static_cast<int32_t>(value));
}

} // namespace

void Button_StartClick(cDisplay& Form)
{
    // The series' question: a Start pressed during one of its runs may set the next one.
    const cQuestion question = Question;
    if (!question.Grid.Is_Valid())
        throw std::invalid_argument("the grid of " + std::to_string(question.Grid.Values) +
                                    " values, step " + std::to_string(question.Grid.Step) +
                                    ", is not valid");
    float Time_Max = 0.0f;
    float Time_Min = 1e10f;
    const int32_t N = platform::Str_To_Int(Form.Edit_Time_Count_Text());
    int32_t Mode = 0;
    if (Form.Lines_Checked())
        Mode = 0;
    else if (Form.Intersections_Checked())
        Mode = 1;
    else
        return;

    for (int32_t i = 0; i < N; ++i) {
        // A refused run ends the series: its next runs would be refused too, one box each.
        if (!Run_Search(Form, Mode, question))
            return;
        const long double T = platform::Str_To_Float(Form.Caption(Label_Time_Last.Name));
        if (T > static_cast<long double>(Time_Max))
            Time_Max = static_cast<float>(T);
        if (T < static_cast<long double>(Time_Min))
            Time_Min = static_cast<float>(T);
        Form.Set_Caption(Label_Time_Max.Name, Truncated(Time_Max));
        Form.Set_Caption(Label_Time_Min.Name, Truncated(Time_Min));
        Form.Set_Caption(Label_Time_Count.Name, std::to_string(i + 1));
        if (Cancel_Flag.load(std::memory_order_relaxed) != 0 || Worker_Failed)
            return;
    }
}
