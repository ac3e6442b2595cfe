/*
 * Checks a line's K and B by computing its four coordinates back from them and measuring how far
 * each lands from the original. Calc_K_B must have set K and B first. Each deviation feeds the
 * record's worst case and, when a tally is attached, its binade counts and current cell. A
 * deviation over the tolerance also raises the count and composes the error texts.
 */
#include "core/line.h"

#include "core/texts.h"
#include "platform/convert.h"

namespace core {

namespace {

// The texts of the report in the record's own precision (the same text either way).
std::string Text_Of(long double value)
{
    return platform::Float_To_Str(value);
}

std::string Text_Of(double value)
{
    return platform::Double_To_Str(value);
}

} // namespace

template <class Real> bool cLine_Of<Real>::Check_K_B()
{
    // Report and Tally are tested once here, and the chosen instantiation leaves the code of the
    // other cases out of the check.
    if (Tally) {
        [[unlikely]] return Report ? Check_K_B_As<true, true>() : Check_K_B_As<false, true>();
    }
    return Report ? Check_K_B_As<true, false>() : Check_K_B_As<false, false>();
}

template <class Real> template <bool report, bool tally> bool cLine_Of<Real>::Check_K_B_As()
{
    // X comes back as (Y - B) / K, which is why a check needs Y1 != Y2: K would be 0 otherwise.
    // For K = 2, B = 1 and the point (0, 1), x is (1 - 1) / 2 = 0 and y is 2·0 + 1 = 1.
    Real t = Y1 - B;
    const Real x1_check = t / K;
    t = K * X1;
    const Real y1_check = t + B;
    t = Y2 - B;
    const Real x2_check = t / K;
    t = K * X2;
    const Real y2_check = t + B;

    Real dev_x1;
    Real dev_y1;
    Real dev_x2;
    Real dev_y2;
    if constexpr (report) {
        // Boxes appear one by one in the order X1, Y1, X2, Y2, and a deviation over the tolerance
        // comes back as the marker.
        dev_x1 = Compare_Real<Real>(X1, x1_check, true);
        dev_y1 = Compare_Real<Real>(Y1, y1_check, true);
        dev_x2 = Compare_Real<Real>(X2, x2_check, true);
        dev_y2 = Compare_Real<Real>(Y2, y2_check, true);
    } else {
        // Measured as themselves: no box, no marker.
        dev_x1 = Abs_Of(static_cast<Real>(X1 - x1_check));
        dev_y1 = Abs_Of(static_cast<Real>(Y1 - y1_check));
        dev_x2 = Abs_Of(static_cast<Real>(X2 - x2_check));
        dev_y2 = Abs_Of(static_cast<Real>(Y2 - y2_check));
    }

    if constexpr (tally) {
        // With Report on this may count the marker; Tally_Measured then moves that count to the
        // measured value's binade.
        Tally->Bin(dev_x1);
        Tally->Bin(dev_y1);
        Tally->Bin(dev_x2);
        Tally->Bin(dev_y2);
    }

    Raise_Worst_Case(dev_x1);
    Raise_Worst_Case(dev_y1);
    Raise_Worst_Case(dev_x2);
    Raise_Worst_Case(dev_y2);

    // Over the tolerance: a measured deviation above 0.5, or the marker (which is above it too).
    const Real tolerance = static_cast<Real>(Tolerance);
    if (dev_x1 > tolerance || dev_y1 > tolerance || dev_x2 > tolerance || dev_y2 > tolerance)
        [[unlikely]] {
        // Each comparison adds 0 or 1: deviations 0.7, 0.2, 0.5 and 0.9 add 2, as exactly 0.5
        // still agrees.
        Over_Tolerance_Count += unsigned{dev_x1 > tolerance} + unsigned{dev_y1 > tolerance} +
                                unsigned{dev_x2 > tolerance} + unsigned{dev_y2 > tolerance};
        if constexpr (tally) {
            Tally_Measured(dev_x1, dev_y1, dev_x2, dev_y2, x1_check, y1_check, x2_check, y2_check);
        }
        Fill_Error_Text(x1_check, y1_check, x2_check, y2_check);
        return false;
    }
    if constexpr (tally) {
        // The largest of the four is enough for the cell's worst value; on the failing path
        // Tally_Measured raises the cell instead.
        const Real x = dev_x1 > dev_y1 ? dev_x1 : dev_y1;
        const Real y = dev_x2 > dev_y2 ? dev_x2 : dev_y2;
        Tally->Raise_Cell(x > y ? x : y);
    }
    // Error_Text and Error_Text_Shown keep what an earlier failed check wrote, so they describe
    // this check only after a false result.
    return true;
}

template <class Real>
void cLine_Of<Real>::Tally_Measured(Real dev_x1, Real dev_y1, Real dev_x2, Real dev_y2,
                                    Real x1_check, Real y1_check, Real x2_check, Real y2_check)
{
    // With Report on a deviation over the tolerance reads as the marker: the tally takes the
    // measured value instead.
    const Real devs[4] = {dev_x1, dev_y1, dev_x2, dev_y2};
    const Real measured[4] = {
        Abs_Of(static_cast<Real>(X1 - x1_check)), Abs_Of(static_cast<Real>(Y1 - y1_check)),
        Abs_Of(static_cast<Real>(X2 - x2_check)), Abs_Of(static_cast<Real>(Y2 - y2_check))};
    for (unsigned i = 0; i < 4; ++i) {
        // With Report off both values match and nothing moves. With it on, a deviation of 3 was
        // counted as the marker in binade 29 and goes to binade 1.
        if (devs[i] != measured[i]) {
            Tally->Unbin(devs[i]);
            Tally->Bin(measured[i]);
        }
        Tally->Raise_Cell(measured[i]);
    }
}

template <class Real> void cLine_Of<Real>::Raise_Worst_Case(Real deviation)
{
    // Strictly greater, so the first of equal deviations keeps its points. All four coordinates
    // are stored together, so that Worst_Points names one real line.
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
    // One layout serves both texts: words picks the language of the fixed parts, while the numbers
    // come out the same.
    const auto compose = [&](auto&& words) {
        std::string text = words(Text_Line_Heading);
        text += words(Text_Line_Input);
        text += "X1=" + Text_Of(X1) + ", Y1=" + Text_Of(Y1) + ", X2=" + Text_Of(X2) +
                ", Y2=" + Text_Of(Y2) + "\n";
        text += words(Text_Line_Result);
        text += "K=" + Text_Of(K) + ", B=" + Text_Of(B) + "\n";
        text += words(Text_Line_Check);
        text += "X1=" + Text_Of(x1_check) + ", Y1=" + Text_Of(y1_check) +
                ", X2=" + Text_Of(x2_check) + ", Y2=" + Text_Of(y2_check) + ".";
        return text;
    };
    Error_Text = compose([](const platform::cText& words) { return std::string(words.Source); });
    Error_Text_Shown = platform::Current_Language() == platform::cLanguage::Russian
                           ? Error_Text
                           : compose([](const platform::cText& words) { return words.Shown(); });
}

// Member bodies defined here reach other sources through these two instantiations, which the
// header declares extern.
template class cLine_Of<long double>;
template class cLine_Of<double>;

} // namespace core
