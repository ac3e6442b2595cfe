#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace search {

// A call of a worker's sweep whose line-1 groups other workers may take; the fast engine's calls
// are.
class cShared_Call {
public:
    virtual ~cShared_Call() = default;
    // Whether groups of the call are still to be handed out.
    virtual bool Has_Groups() const = 0;
    // Called by the board under its lock: one more helper takes part until it has handed over.
    // Returns the helper's ticket for Help.
    virtual uint64_t Join() = 0;
    // Called by the board on a helping worker's thread, after Join: takes pieces of the call's
    // groups until none is left, then hands its state over. A helper that comes after its call
    // has ended (the scheduler may hold it back that long) does nothing.
    virtual void Help(uint64_t ticket) = 0;

protected:
    cShared_Call() = default;
    cShared_Call(const cShared_Call&) = default;
    cShared_Call& operator=(const cShared_Call&) = default;
};

// The open fast-engine calls of a run (one board per run, in its cRun_State) whose line-1 groups
// other workers may take (the intersections sweeps are uneven: one range can need many times the
// work of another). A worker that has swept its own range helps the calls still open until every
// worker of the run has swept its own.
//
// A call's groups go out in pieces from one cursor: its owner takes Piece_Floor groups at a time,
// a helper a fraction of what is left (guided self-scheduling: 1 / (2 x the workers enrolled),
// never below the floor). A helper's piece is then never more than what the others together
// still have to walk, so the owner waits at the end for one small piece at most. Helpers join
// only while the workers still sweeping and those helping leave a processor free: above the
// processor count a helper would take a processor from an owner and hold up its call.
class cCall_Board {
public:
    cCall_Board();

    // Groups of the smallest piece.
    static constexpr uint32_t Default_Piece_Floor = 64;

    // One more worker of the run will open calls and call Finish once (before it starts).
    void Enroll();
    // Workers enrolled so far.
    uint32_t Workers() const { return Enrolled.load(std::memory_order_relaxed); }
    // The smallest piece; set before the run's workers start (tests force tiny pieces).
    uint32_t Piece_Floor() const { return Floor; }
    void Set_Piece_Floor(uint32_t groups) { Floor = groups < 1 ? 1 : groups; }
    // The processors the run's workers share (the process's, unless set before they start).
    void Set_Processors(uint32_t processors) { Processors = processors < 1 ? 1 : processors; }
    // A worker has swept its own range (or failed, or was cancelled, or never started).
    void Finish();
    void Open(cShared_Call& call);
    // No helper joins the call once this returns.
    void Close(cShared_Call& call);
    // Called by a worker after its Finish: takes groups of the open calls until every enrolled
    // worker has finished.
    void Help_Until_Done();
    // Groups walked by helpers during the run (for tests and benchmarks).
    uint64_t Groups_Helped() const { return Helped.load(std::memory_order_relaxed); }
    void Count_Helped(uint64_t groups) { Helped.fetch_add(groups, std::memory_order_relaxed); }

private:
    std::mutex Mutex;
    std::condition_variable Changed;
    std::vector<cShared_Call*> Open_Calls;
    uint32_t Sweeping = 0;
    uint32_t Helping = 0;
    uint32_t Processors = 1;
    std::atomic<uint32_t> Enrolled{0};
    uint32_t Floor = Default_Piece_Floor;
    std::atomic<uint64_t> Helped{0};
};

} // namespace search
