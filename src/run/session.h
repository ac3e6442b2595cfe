#pragma once

#include "run/run_details.h"
#include "search/thread_deviation_lines.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace run {
using namespace core;
using namespace search;
using namespace exact;

inline constexpr unsigned Max_Threads = 128;

// What every run of a program shares for the program's whole life: the facts of its start-up
// and the state that outlives a run. A front end makes one with Make_Session when it starts; a
// test makes one with the facts it wants.
class cSession {
public:
    // `thread_count` is clamped to 1 to 128.
    cSession(uint32_t thread_count, int64_t frequency);
    cSession(const cSession&) = delete;
    cSession& operator=(const cSession&) = delete;

    // Number of workers of every run: 1 to 128.
    const uint32_t Thread_Count;
    // Counter ticks per second.
    const int64_t Frequency;

    // 1 when a cancel has been requested: set by the Cancel button, the context-menu key, a close
    // of the window and the command line's signals, also between runs; cleared at the start of
    // every run that is not refused; read by the workers and, after a run returns, by the series.
    std::atomic<uint8_t> Cancel_Flag{0};
    // The running run's workers; all null between runs. Slot d is the worker of panel row d.
    std::array<cThread_Deviation_Lines*, Max_Threads> Threads{};
    // The running run measures its sample, its workers gone.
    bool Sample_Running = false;
    // What the latest run found beyond its captions; empty before the first run.
    cRun_Details Last_Run_Details;

    // A run's workers or its sample still run: a Start now is refused.
    bool Run_In_Progress() const;
    // The seconds between two counter values, in extended precision.
    long double Ticks_To_Seconds(int64_t Ticks_Begin, int64_t Ticks_End) const;
};

// Processors less one, at least 1, at most 128.
uint32_t Detect_Thread_Count();
// The session of a program: Detect_Thread_Count's workers and the clock's frequency.
std::unique_ptr<cSession> Make_Session();

// Busy of every slot widened to 32 bits, or -1 for an empty slot; fills all 128.
void Snapshot_Thread_States(const cSession& session, int32_t* States);
void Set_Process_Priority(uint8_t Idle);
// The Cancel button: with or without a run.
void Button_CancelClick(cSession& session);

} // namespace run
