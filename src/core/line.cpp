#include "core/line.h"

#include "core/texts.h"
#include "platform/convert.h"

using platform::Float_To_Str;

bool cLine::Check_K_B()
{
    long double t = Y1 - B;
    const long double x1_check = t / K;
    t = K * X1;
    const long double y1_check = t + B;
    t = Y2 - B;
    const long double x2_check = t / K;
    t = K * X2;
    const long double y2_check = t + B;

    const long double dev_x1 = Compare_Long_Double(X1, x1_check, true);
    const long double dev_y1 = Compare_Long_Double(Y1, y1_check, true);
    const long double dev_x2 = Compare_Long_Double(X2, x2_check, true);
    const long double dev_y2 = Compare_Long_Double(Y2, y2_check, true);

    Raise_Worst_Case(dev_x1);
    Raise_Worst_Case(dev_y1);
    Raise_Worst_Case(dev_x2);
    Raise_Worst_Case(dev_y2);

    constexpr long double failure_bound = 1000000000.0L;
    if (dev_x1 > failure_bound || dev_y1 > failure_bound || dev_x2 > failure_bound ||
        dev_y2 > failure_bound) {
        Fill_Error_Text(x1_check, y1_check, x2_check, y2_check);
        return false;
    }
    return true;
}

void cLine::Raise_Worst_Case(long double deviation)
{
    if (deviation > Deviation_Max) {
        Deviation_Max = deviation;
        X1_Deviation_Max = X1;
        Y1_Deviation_Max = Y1;
        X2_Deviation_Max = X2;
        Y2_Deviation_Max = Y2;
    }
}

void cLine::Fill_Error_Text(long double x1_check, long double y1_check, long double x2_check,
                            long double y2_check)
{
    std::string text = Text_Line_Heading;
    text += Text_Line_Input;
    text += "X1=" + Float_To_Str(X1) + ", Y1=" + Float_To_Str(Y1) + ", X2=" + Float_To_Str(X2) +
            ", Y2=" + Float_To_Str(Y2) + "\n";
    text += Text_Line_Result;
    text += "K=" + Float_To_Str(K) + ", B=" + Float_To_Str(B) + "\n";
    text += Text_Line_Check;
    text += "X1=" + Float_To_Str(x1_check) + ", Y1=" + Float_To_Str(y1_check) +
            ", X2=" + Float_To_Str(x2_check) + ", Y2=" + Float_To_Str(y2_check) + ".";
    Error_Text = std::move(text);
}
