#pragma once

#include "core/question.h"

#include <string>

// A question as a test's trace names it: "64 bits, 8 x 16200000".
inline std::string Name_Of(const core::cQuestion& question)
{
    return std::to_string(static_cast<int>(question.Precision)) + " bits, " +
           std::to_string(question.Grid.Values) + " x " + std::to_string(question.Grid.Step);
}
