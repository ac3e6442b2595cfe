/*
 * Turns each caption or colour write into one line of text, appends it to Writes, then forwards
 * the call to cCaption_Store. Tests can therefore check both the order of writes and the state
 * they leave. The pump and the menu key go to optional hooks, through which a test can act in the
 * middle of a run.
 */
#include "support/recording_display.h"

#include "search/thread_deviation_lines.h"

#include <cstdio>

using namespace search;
using namespace run;

void cRecording_Display::Set_Caption(std::string_view label, const std::string& text)
{
    Writes.push_back(std::string(label) + "=" + text);
    cCaption_Store::Set_Caption(label, text);
}

void cRecording_Display::Set_Row_Caption(std::string_view table, unsigned row,
                                         const std::string& text)
{
    Writes.push_back(std::string(table) + std::to_string(row) + "=" + text);
    cCaption_Store::Set_Row_Caption(table, row, text);
}

void cRecording_Display::Set_Row_Colour(unsigned row, uint32_t colour)
{
    char text[32];
    // Six digits with leading zeros keep the text fixed: row 0 with 0xff00 gives "colour0=00ff00".
    std::snprintf(text, sizeof text, "colour%u=%06x", row, colour);
    Writes.push_back(text);
    cCaption_Store::Set_Row_Colour(row, colour);
}

void cRecording_Display::Set_Text_Colour(std::string_view label, uint32_t colour)
{
    char text[16];
    std::snprintf(text, sizeof text, "=%06x", colour);
    Writes.push_back("text:" + std::string(label) + text);
    cCaption_Store::Set_Text_Colour(label, colour);
}

void cRecording_Display::Set_Row_Text_Colour(std::string_view table, unsigned row, uint32_t colour)
{
    char text[16];
    std::snprintf(text, sizeof text, "=%06x", colour);
    Writes.push_back("text:" + std::string(table) + std::to_string(row) + text);
    cCaption_Store::Set_Row_Text_Colour(table, row, colour);
}

void cRecording_Display::Process_Messages()
{
    ++Pumps;
    // Calling an empty std::function throws, so an unset hook is skipped; the pump is counted
    // before the hook runs.
    if (On_Process_Messages) {
        On_Process_Messages();
    }
}

bool cRecording_Display::Context_Menu_Key_Down()
{
    return Key_Down ? Key_Down() : false;
}

void cRecording_Display::Worker_Finished(unsigned row, const cThread_Deviation_Lines& worker)
{
    // Keyed by row, so a later worker finishing on the same row replaces the earlier value.
    Finished_Deviation[row] = worker.Results.Deviation_Max;
}

void cRecording_Display::Run_Ended(const cRun_End& end)
{
    Ends.push_back(end);
}

std::vector<std::string> cRecording_Display::Writes_Starting(const std::string& prefix) const
{
    std::vector<std::string> found;
    for (const std::string& write : Writes) {
        // Searching back from position 0 can match only at the start. A row number is matched as
        // text too: the prefix "Labels_Thread_Percent1" also finds row 10, unless the prefix
        // includes the "=".
        if (write.rfind(prefix, 0) == 0) {
            found.push_back(write);
        }
    }
    return found;
}
