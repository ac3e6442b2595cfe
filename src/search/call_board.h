#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

class cFast_Intersections;

// The open fast-engine calls of a run (one board per run, in its cRun_State) whose line-1 groups
// other workers may take (the analysis's intersections sweeps are uneven: one range can need many
// times the work of another). A worker that has swept its own range helps the calls still open
// until every worker of the run has swept its own.
class cCall_Board {
public:
    // One more worker of the run will open calls and call Finish once (before it starts).
    void Enroll();
    // A worker has swept its own range (or failed, or was cancelled, or never started).
    void Finish();
    void Open(cFast_Intersections& call);
    // No helper joins the call once this returns.
    void Close(cFast_Intersections& call);
    // Called by a worker after its Finish: takes groups of the open calls until every enrolled
    // worker has finished.
    void Help_Until_Done();
    // Groups walked by helpers during the run (for tests and benchmarks).
    uint64_t Groups_Helped() const { return Helped.load(std::memory_order_relaxed); }
    void Count_Helped(uint64_t groups) { Helped.fetch_add(groups, std::memory_order_relaxed); }

private:
    std::mutex Mutex;
    std::condition_variable Changed;
    std::vector<cFast_Intersections*> Open_Calls;
    uint32_t Sweeping = 0;
    std::atomic<uint64_t> Helped{0};
};
