#include "support/worker.h"

#include <thread>

cWorker_Ptr Make_Worker(cRun_State& run, cMode mode, uint32_t begin, uint32_t end,
                        cIntersection_Engine engine)
{
    cWorker_Ptr worker(new cThread_Deviation_Lines(true, run));
    worker->Mode = mode;
    worker->Number = 1;
    worker->Begin = begin;
    worker->End = end;
    worker->Discrete = D;
    worker->Engine = engine;
    return worker;
}

cWorker_Ptr Make_Worker(cRun_State& run, const cQuestion& question, cMode mode, uint32_t begin,
                        uint32_t end, cIntersection_Engine engine)
{
    cWorker_Ptr worker = Make_Worker(run, mode, begin, end, engine);
    worker->Discrete = question.Grid.Step;
    worker->Question = question;
    return worker;
}

void Run_To_End(cThread_Deviation_Lines& worker, std::chrono::milliseconds cancel_after)
{
    worker.Busy.store(1);
    worker.Resume();
    const auto start = std::chrono::steady_clock::now();
    while (worker.Busy.load(std::memory_order_acquire) != 0) {
        if (cancel_after.count() > 0 && std::chrono::steady_clock::now() - start > cancel_after)
            worker.Run.Cancel_Flag.store(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
