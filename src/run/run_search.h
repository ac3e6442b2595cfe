#pragma once

#include "core/question.h"
#include "run/display.h"
#include "run/series_request.h"
#include "run/session.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace run {
using namespace core;
using namespace search;

// One worker's X1 range [Begin, End) for index d of `thread_count` workers.
struct cRange {
    uint32_t Begin;
    uint32_t End;
};
// Part_Size_Float: N·D / thread_count, divided in extended precision, stored as a 32-bit float.
float Part_Size_Float_For(const cGrid& grid, uint32_t thread_count);
cRange Partition(const cGrid& grid, uint32_t d, uint32_t thread_count, float part_size_float);

// A time in whole seconds, truncated toward zero (within the 32-bit range), as the labels show
// it.
int32_t Whole_Seconds(long double seconds);

// Called by a run once its time is shown and its tone has played, before its sample and its
// details, with the run's time in seconds: the series writes its labels there.
using cRun_Timed = std::function<void(long double seconds)>;

// A run that was not refused, cancelled or not.
struct cRun_Outcome {
    long double Seconds = 0.0L;
    cDeviation_Max_Global Overall;
    // A worker of the run failed (its row reads "Сбой").
    bool Worker_Failed = false;
    // What failed, when something did (a worker, the analysis or the sample): the run kept what
    // its workers found.
    std::optional<cRun_Failure> Failure;
};

// One run of the whole grid in request.Mode (which must be set): reset, partition, start, poll
// to the end, teardown, the time and the tone; then `timed`; then the sample and the details
// (session.Last_Run_Details, handed to Form.Run_Details_Ready). Empty when it was refused
// because a run is still in progress (Refuse_Start_During_Run): then nothing was changed.
std::optional<cRun_Outcome> Run_Search(cDisplay& Form, cSession& session,
                                       const cSeries_Request& request,
                                       const cRun_Timed& timed = {});

// When a run is in progress (a Start dispatched by its event pumps): shows the refusal box
// without waiting for it and returns true; nothing of the running run changes.
bool Refuse_Start_During_Run(const cSession& session);

// The Start button: a series of request.Runs_Text runs of the request. Refused first while a
// run is in progress; then the number of runs is converted (platform::cConvert_Error when it is
// no integer), and without a mode no run starts. After each run the series writes its maximum,
// minimum and count, then Form.Run_Ended follows; the series ends after a cancelled run or a run
// with a failed worker. Throws std::invalid_argument for a question whose grid is not valid
// (the front ends refuse it first).
void Button_StartClick(cDisplay& Form, cSession& session, const cSeries_Request& request);

} // namespace run
