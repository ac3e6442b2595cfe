#pragma once

#include "core/compare_long_double.h"

#include <string>

// One straight line y = K*x + B through (X1, Y1) and (X2, Y2), in 80-bit extended precision,
// with the worst deviation that its back-calculation checks have measured over its whole life.
class cLine {
public:
    long double X1;
    long double Y1;
    long double X2;
    long double Y2;
    long double K;
    long double B;
    long double Deviation_Max = 0.0L;
    long double X1_Deviation_Max = 0.0L;
    long double Y1_Deviation_Max = 0.0L;
    long double X2_Deviation_Max = 0.0L;
    long double Y2_Deviation_Max = 0.0L;
    std::string Error_Text;

    cLine(long double x1, long double y1, long double x2, long double y2)
        : X1(x1), Y1(y1), X2(x2), Y2(y2), K(0.0L), B(0.0L)
    {
    }

    // K = (Y1 - Y2) / (X1 - X2), B = Y1 - K*X1. With `check` on, also computes the four
    // coordinates back from K and B, measures each deviation (boxes for those over the
    // tolerance), raises the worst case on a strictly greater deviation, and returns false with
    // Error_Text filled when one was over the tolerance. Requires X1 != X2, and Y1 != Y2 with
    // `check` on.
    bool Calc_K_B(bool check)
    {
        long double dy = Y1 - Y2;
        long double dx = X1 - X2;
        K = dy / dx;
        long double kx = K * X1;
        B = Y1 - kx;
        if (!check)
            return true;
        return Check_K_B();
    }

private:
    bool Check_K_B();
    void Raise_Worst_Case(long double deviation);
    void Fill_Error_Text(long double x1_check, long double y1_check, long double x2_check,
                         long double y2_check);
};
