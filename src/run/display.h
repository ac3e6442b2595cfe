#pragma once

#include "platform/system.h"
#include "run/run_details.h"
#include "search/shared_state.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace search {
class cThread_Deviation_Lines;
}

namespace run {
using namespace core;
using namespace search;
using namespace exact;

struct cRun_Details;

// Label colours the run writes into the number label of a tracking-panel row (0xRRGGBB as shown;
// all three are symmetric, so the byte order of the original colour values does not matter).
inline constexpr uint32_t clGray = 0x808080;
inline constexpr uint32_t clLime = 0x00FF00;
inline constexpr uint32_t clBlack = 0x000000;
// Text colours of a caption: the usual one, and red for a result over the tolerance.
inline constexpr uint32_t clWindowText = 0x000000;
inline constexpr uint32_t clRed = 0xFF0000;

// The end of a run of a series, with its exact figures, after the series' labels show them.
struct cRun_End {
    // The run's time in seconds with its fraction (its label shows them whole).
    long double Seconds = 0.0L;
    // The series so far: its shortest and longest run in whole seconds, and its runs done.
    int32_t Time_Min = 0;
    int32_t Time_Max = 0;
    int32_t Count = 0;
    // The run's overall worst case, final.
    cDeviation_Max_Global Overall;
    // The run was cancelled, or one of its workers failed: the series ends with it.
    bool Cancelled = false;
    bool Worker_Failed = false;
    // What failed, when something did (run_details.h).
    std::optional<cRun_Failure> Failure;
};

// What the run control needs of a window: labels addressed by their names (and, for the
// tracking panel's tables, a row index), the number labels' colours, the event pump and the
// context-menu key. The window, the command line and the tests' recorder implement it. Every
// call is made on the interface thread.
class cDisplay {
public:
    virtual ~cDisplay() = default;

    // A label of the main window, by name ("Label_Deviation_Max").
    virtual void Set_Caption(std::string_view label, const std::string& text) = 0;
    virtual std::string Caption(std::string_view label) = 0;
    // A label of the tracking panel, by its table's name ("Labels_Thread_Percent") and row.
    virtual void Set_Row_Caption(std::string_view table, unsigned row, const std::string& text) = 0;
    // The background colour of the row's Labels_Thread_Number_Busy, read back exactly as set.
    virtual uint32_t Row_Colour(unsigned row) = 0;
    virtual void Set_Row_Colour(unsigned row, uint32_t colour) = 0;
    // Lets pending events run (clicks, the close); handlers may re-enter the run control.
    virtual void Process_Messages() = 0;
    // Whether the context-menu key is held down now.
    virtual bool Context_Menu_Key_Down() = 0;
    // The pause of the run's polling after it has looked at row `row` of `count`. The window
    // sleeps 10 ms after every row, as the run control was written, so a pass over its rows
    // takes 10 ms per worker; a front end that must notice a worker's end or a cancel sooner
    // pauses once per pass instead. Once the run is cancelled, it is called for a pass's last row
    // alone.
    virtual void Pause_After_Row(unsigned row, unsigned count)
    {
        (void)row;
        (void)count;
        platform::Sleep(10);
    }
    // Called once per row, right after the run has written that row's final captions, with the
    // finished worker (its results are published); for views that keep the exact values.
    virtual void Worker_Finished(unsigned row, const cThread_Deviation_Lines& worker)
    {
        (void)row;
        (void)worker;
    }

    // Whether the window is closing (a close came during the run): the run's end then plays no
    // tone, so that the window goes at once.
    virtual bool Closing() { return false; }
    // Called once per run that was not refused, at its end, with its worst-T lists and their
    // truths (computed after the run's timing and the series' labels).
    virtual void Run_Details_Ready(const cRun_Details& details) { (void)details; }
    // Called by the series after each run it completed, after Run_Details_Ready.
    virtual void Run_Ended(const cRun_End& end) { (void)end; }
    // The text colour of a main-window label and of a panel label, read back exactly as set
    // (clWindowText until then). Views without colours keep the defaults.
    virtual uint32_t Text_Colour(std::string_view label)
    {
        (void)label;
        return clWindowText;
    }
    virtual void Set_Text_Colour(std::string_view label, uint32_t colour)
    {
        (void)label;
        (void)colour;
    }
    virtual uint32_t Row_Text_Colour(std::string_view table, unsigned row)
    {
        (void)table;
        (void)row;
        return clWindowText;
    }
    virtual void Set_Row_Text_Colour(std::string_view table, unsigned row, uint32_t colour)
    {
        (void)table;
        (void)row;
        (void)colour;
    }
};

} // namespace run
