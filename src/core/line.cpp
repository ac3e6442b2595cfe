#include "core/line.h"

#include "core/texts.h"
#include "platform/convert.h"

using platform::Float_To_Str;

template <class Real> Real cLine_Of<Real>::Measure(const Real& coordinate, const Real& check)
{
    if (Report)
        return Compare_Real<Real>(coordinate, check, true);
    Real diff = coordinate - check;
    return Abs_Of(diff);
}

template <class Real> bool cLine_Of<Real>::Check_K_B()
{
    Real t = Y1 - B;
    const Real x1_check = t / K;
    t = K * X1;
    const Real y1_check = t + B;
    t = Y2 - B;
    const Real x2_check = t / K;
    t = K * X2;
    const Real y2_check = t + B;

    const Real dev_x1 = Measure(X1, x1_check);
    const Real dev_y1 = Measure(Y1, y1_check);
    const Real dev_x2 = Measure(X2, x2_check);
    const Real dev_y2 = Measure(Y2, y2_check);

    Raise_Worst_Case(dev_x1);
    Raise_Worst_Case(dev_y1);
    Raise_Worst_Case(dev_x2);
    Raise_Worst_Case(dev_y2);

    // Over the tolerance: a measured deviation above 0.5, or the marker (which is above it too).
    const Real tolerance = static_cast<Real>(Tolerance);
    const unsigned over = unsigned{dev_x1 > tolerance} + unsigned{dev_y1 > tolerance} +
                          unsigned{dev_x2 > tolerance} + unsigned{dev_y2 > tolerance};
    if (over != 0) [[unlikely]] {
        Over_Tolerance_Count += over;
        Fill_Error_Text(x1_check, y1_check, x2_check, y2_check);
        return false;
    }
    return true;
}

template <class Real> void cLine_Of<Real>::Raise_Worst_Case(Real deviation)
{
    if (deviation > Deviation_Max) {
        Deviation_Max = deviation;
        X1_Deviation_Max = X1;
        Y1_Deviation_Max = Y1;
        X2_Deviation_Max = X2;
        Y2_Deviation_Max = Y2;
    }
}

template <class Real>
void cLine_Of<Real>::Fill_Error_Text(Real x1_check, Real y1_check, Real x2_check, Real y2_check)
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

template class cLine_Of<long double>;
template class cLine_Of<double>;
