#pragma once

#include "search/call_board.h"

#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace search {

// The run's overall worst deviation, where it occurred and which worker found it.
struct cDeviation_Max_Global {
    long double Deviation = 0.0L;
    long double X1 = 0.0L;
    long double Y1 = 0.0L;
    long double X2 = 0.0L;
    long double Y2 = 0.0L;
    // The Number of the worker whose case this is; 0 while no worker has raised the record.
    int32_t Worker = 0;
};

// The state of one run: made by the run before its first worker and handed to every worker by
// reference, so nothing of it outlives the run or is shared with another run.
class cRun_State {
public:
    // `cancel_flag` is the session's (run/session.h): it outlives the run.
    explicit cRun_State(std::atomic<uint8_t>& cancel_flag) : Cancel_Flag(cancel_flag) {}
    cRun_State(const cRun_State&) = delete;
    cRun_State& operator=(const cRun_State&) = delete;

    // 1 when a cancel has been requested; read by the workers at the heads of their loops
    // (relaxed is enough: a worker acts on it at its next check).
    std::atomic<uint8_t>& Cancel_Flag;
    bool Cancelled() const { return Cancel_Flag.load(std::memory_order_relaxed) != 0; }

    // Merges a worker's worst case: it becomes the run's when it is larger, or equal and found by
    // a lower-numbered worker, so the run's record is the first in sweep order whatever the
    // order in which the workers end. A case of deviation 0 never replaces the empty record.
    void Merge(const cDeviation_Max_Global& worst);
    // A whole copy of Deviation_Max_Global, taken under its lock, so a half-written record is
    // never shown.
    cDeviation_Max_Global Copy_Deviation_Max_Global() const;

    // Written only under Deviation_Lock.
    cDeviation_Max_Global Deviation_Max_Global;
    mutable std::mutex Deviation_Lock;

    // The highest binade of a deviation that a worker of the run has measured so far (any pair,
    // any phase), or INT32_MIN: the analysis's tails count from it down, so that a worker whose
    // own deviations are small does not count further down than the run's tail needs. Only
    // raised. Relaxed is enough: any value read is the binade of a measured deviation, so never
    // above the run's final worst.
    std::atomic<int32_t> Analysis_Worst_Binade{INT32_MIN};
    // Raises Analysis_Worst_Binade to `binade` when it is higher.
    void Raise_Analysis_Worst_Binade(int32_t binade);

    // The calls whose line-1 groups the run's workers share.
    cCall_Board Call_Board;

    // Held by the run while it starts its workers: a worker waits for it before it sweeps, so
    // that those started first do not take the processors from the thread that starts the rest
    // (with more workers than processors the last would start long after the first). Open unless
    // held.
    void Hold_Start();
    void Open_Start();
    void Wait_For_Start();

    // Counter values of the run's start and end (the interface thread's).
    int64_t Time_Run_Begin = 0;
    int64_t Time_Run_End = 0;
    // A worker of the run failed (its row reads "Сбой"): the series stops after the run, as
    // after a cancel.
    bool Worker_Failed = false;

private:
    std::mutex Start_Mutex;
    std::condition_variable Start_Opened;
    bool Start_Held = false;
};

} // namespace search
