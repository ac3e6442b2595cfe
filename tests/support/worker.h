#pragma once

#include "search/shared_state.h"
#include "search/thread_deviation_lines.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The grid step of every sweep, as an integer and as the workers' extended value.
inline constexpr uint32_t D = 2160000;
inline constexpr long double Dl = 2160000.0L;

// The state of one run for the workers a test makes, with a cancel flag of its own.
struct cTest_Run {
    std::atomic<uint8_t> Cancel_Flag{0};
    search::cRun_State State{Cancel_Flag};
};

// Deletes a worker as its owner must: its thread released and joined first.
struct cJoin_And_Delete {
    void operator()(search::cThread_Deviation_Lines* worker) const
    {
        worker->Release_And_Join();
        delete worker;
    }
};
using cWorker_Ptr = std::unique_ptr<search::cThread_Deviation_Lines, cJoin_And_Delete>;

// A worker of `run` of the given mode and X1 range, set up as a run sets it up (number 1, the
// grid step), not started.
cWorker_Ptr
Make_Worker(search::cRun_State& run, core::cMode mode, uint32_t begin, uint32_t end,
            search::cIntersection_Engine engine = search::cIntersection_Engine::Reference);

// The same for another question: its precision and grid, the step of its grid.
cWorker_Ptr
Make_Worker(search::cRun_State& run, const core::cQuestion& question, core::cMode mode,
            uint32_t begin, uint32_t end,
            search::cIntersection_Engine engine = search::cIntersection_Engine::Reference);

// Starts the worker as a run does and waits until it has published its results; it is then
// parked until its owner destroys it. With `cancel_when`, its run's Cancel_Flag is set once
// that condition holds (looked at every millisecond while the worker runs).
void Run_To_End(search::cThread_Deviation_Lines& worker,
                const std::function<bool()>& cancel_when = {});

// Workers of one run that share their calls through its board: each enrolled, all started last
// first (a worker with an empty range starts first and only helps), and waited for until every
// one has published.
void Run_Sharing(const std::vector<cWorker_Ptr>& workers);
