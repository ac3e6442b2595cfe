#pragma once

#include "run/series_request.h"

// The series a run's test asks for: one run of `mode` on `question`, T = 1, no analysis, with the
// reference engine (it builds no tables, and a cancel ends it at once).
inline run::cSeries_Request Test_Request(std::optional<core::cMode> mode = std::nullopt,
                                         const core::cQuestion& question = core::Default_Question)
{
    run::cSeries_Request request;
    request.Mode = mode;
    request.Question = question;
    request.Engine = search::cIntersection_Engine::Reference;
    return request;
}
