/*
 * Creates workers for tests and drives them to the end. Both run functions set Busy to 1, resume
 * the threads, then poll until Busy returns to 0.
 */
#include "support/worker.h"

#include <thread>

using namespace search;

cWorker_Ptr Make_Worker(cRun_State& run, cMode mode, uint32_t begin, uint32_t end,
                        cIntersection_Engine engine)
{
    cWorker_Ptr worker(new cThread_Deviation_Lines(true, run));
    worker->Settings.Mode = mode;
    worker->Settings.Number = 1;
    worker->Settings.Begin = begin;
    worker->Settings.End = end;
    worker->Settings.Engine = engine;
    return worker;
}

cWorker_Ptr Make_Worker(cRun_State& run, const cQuestion& question, cMode mode, uint32_t begin,
                        uint32_t end, cIntersection_Engine engine)
{
    cWorker_Ptr worker = Make_Worker(run, mode, begin, end, engine);
    worker->Settings.Question = question;
    return worker;
}

void Run_Sharing(const std::vector<cWorker_Ptr>& workers)
{
    // Every worker is enrolled and marked busy before the first one resumes, so none starts while
    // the board lacks a member. Busy set after Resume could overwrite the worker's own 0 and leave
    // the wait below endless.
    for (const cWorker_Ptr& worker : workers) {
        worker->Settings.Share_Calls = true;
        worker->Progress.Busy.store(1);
        worker->Run.Call_Board.Enroll();
    }
    // Testing before decrementing keeps the unsigned index from wrapping: three workers resume as
    // 2, 1, 0, and an empty list resumes none.
    for (size_t d = workers.size(); d-- > 0;) {
        workers[d]->Resume();
    }
    for (const cWorker_Ptr& worker : workers) {
        while (worker->Progress.Busy.load(std::memory_order_acquire) != 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
}

void Run_To_End(cThread_Deviation_Lines& worker, const std::function<bool()>& cancel_when)
{
    worker.Progress.Busy.store(1);
    worker.Resume();
    while (worker.Progress.Busy.load(std::memory_order_acquire) != 0) {
        // An empty cancel_when tests false, so the worker then simply runs to its end.
        if (cancel_when && cancel_when()) {
            worker.Run.Cancel_Flag.store(1);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
