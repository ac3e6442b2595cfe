#pragma once

#include "core/question.h"

namespace core {

// Calls `run` with a value of the real type of `precision` (double at 53 bits, long double at
// 64) and returns what it returns: the one place where a run's precision picks the templates
// written for both, e.g. With_Precision(p, [&]<class Real>(Real) { return Sweep<Real>(); }).
template <class Run> decltype(auto) With_Precision(cPrecision precision, Run&& run)
{
    if (precision == cPrecision::Double_53) {
        return run(0.0);
    }
    return run(0.0L);
}

} // namespace core
