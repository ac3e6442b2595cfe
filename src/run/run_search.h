#pragma once

#include "core/analysis.h"
#include "core/question.h"
#include "run/display.h"
#include "run/run_details.h"
#include "search/thread_deviation_lines.h"

#include <array>
#include <cstdint>

inline constexpr unsigned Max_Threads = 128;

// Number of workers of every run: processors less one, at least 1, at most 128. Set once by
// Detect_Thread_Count.
extern uint32_t Thread_Count;
// The run's workers; all null between runs. Slot d is the worker of panel row d.
extern std::array<cThread_Deviation_Lines*, Max_Threads> Threads;
// Counter ticks per second, set once with Thread_Count.
extern int64_t Frequency;
extern int64_t Time_Run_Begin;
extern int64_t Time_Run_End;
// A worker of the latest run failed (its row reads "Сбой"): the series stops after that run, as
// after a cancel. Cleared by every run that is not refused.
extern bool Worker_Failed;
// The engine the intersections mode runs with (the window and the command line pick the fast one).
extern cIntersection_Engine Intersection_Engine;
// The next runs compute their analysis (histogram or tail, heat map, sample) as the options say.
extern bool Analysis_Requested;
extern cAnalysis_Options Analysis_Options;

// The question of the next series: set by the window and the command line before
// Button_StartClick, which holds it for every run of its series.
extern cQuestion Question;

// T of the worst-T lists of the next runs, 1 to 1000 (default 1: the plain run).
inline constexpr uint32_t Top_Count_Max = 1000;
extern uint32_t Top_Count;

// What the latest run found beyond its captions (its worst-T lists with their truths); empty
// before the first run.
const cRun_Details& Last_Run_Details();

// Sets Thread_Count from the platform's processor count: count - 1, at least 1, at most 128.
void Detect_Thread_Count();

// One worker's X1 range [Begin, End) for index d of `thread_count` workers.
struct cRange {
    uint32_t Begin;
    uint32_t End;
};
// Part_Size_Float: N·D / thread_count, divided in extended precision, stored as a 32-bit float.
float Part_Size_Float_For(const cGrid& grid, uint32_t thread_count);
cRange Partition(const cGrid& grid, uint32_t d, uint32_t thread_count, float part_size_float);

// Busy of every slot widened to 32 bits, or -1 for an empty slot; fills all 128.
void Snapshot_Thread_States(int32_t* States);
void Set_Process_Priority(uint8_t Idle);
long double Ticks_To_Seconds(int64_t Ticks_Begin, int64_t Ticks_End);

// One run of the whole grid: reset, partition, start, poll to the end, teardown. False when it
// was refused because workers of an earlier run still exist; true when it ran, cancelled or not.
// The question is `question`, or Question.
bool Run_Search(cDisplay& Form, int32_t Mode, const cQuestion& question);
bool Run_Search(cDisplay& Form, int32_t Mode);

// The Start button: a series of runs of Question as the edit box and the radio buttons ask. The
// series ends after a cancelled run, a run with a failed worker, or a refused run (one refusal
// box). Throws std::invalid_argument for a Question whose grid is not valid (the front ends
// refuse it first) and platform::cConvert_Error when the number of runs is no integer.
void Button_StartClick(cDisplay& Form);
// The Cancel button.
void Button_CancelClick();
