#pragma once

#include "platform/language.h"
#include "run/run_search.h"
#include "ui/label.h"

#include <array>
#include <string_view>

class QGroupBox;

namespace ui {
using namespace run;

class TForm_Main;

// The thread tracking panel: a group box on the main window with seven labels per worker row.
// One panel per program, built by FormShow and freed by FormClose; all on the interface thread.

using cLabel_Table = std::array<cLabel*, Max_Threads>;

// Null before Create_Track_Panel and after Destroy_Track_Panel.
extern QGroupBox* GroupBox_Track_Threads;
// Entry i of every table is row i, the worker in slot i of Threads; entries from Thread_Count on
// stay null.
extern cLabel_Table Labels_Thread_Number_Busy;
extern cLabel_Table Labels_Thread_Begin_End_Discrete;
extern cLabel_Table Labels_Thread_Part_Size;
extern cLabel_Table Labels_Thread_Percent;
extern cLabel_Table Labels_Thread_Time;
extern cLabel_Table Labels_Thread_Deviation;
extern cLabel_Table Labels_Thread_XY;
// On the panel's title line, right of its title, over the time column: what is left of a run
// with its analysis (run/labels.h's Label_Time_Left); empty otherwise. Null with the panel.
extern cLabel* Label_Time_Left;

inline constexpr platform::cText Track_Panel_Caption{
    "Слежение за потоками (постоянно занятый родительский №0 - не анализируется)"};

// The table of that name ("Labels_Thread_Percent"), or null.
cLabel_Table* Table_By_Name(std::string_view name);

// Builds one row per worker (the session's Thread_Count, at most 128) on the window's client area.
void Create_Track_Panel(TForm_Main& Owner);
// Frees the labels, row by row in column order, then the group box, and nulls every pointer.
void Destroy_Track_Panel();

// After a change of `label`'s caption (one of the panel's own): the columns after its own move
// right where needed, each to start at least 10 pixels after the widest caption of the column
// before it (never left of its own Left), and the group box grows, right and down, so that it
// contains every label whole, and the window's client area with it. Nothing moves back or
// shrinks.
void Fit_Track_Panel(TForm_Main& Owner, const cLabel& label);

} // namespace ui
