#pragma once

#include "run/display.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

// A display that records every write in order ("Label_Deviation_Max=----",
// "Labels_Thread_Percent0=37% (5%)", "colour0=00ff00") and keeps the current captions and colours.
// Tests hook the event pump and the context-menu key to click buttons in the middle of a run.
class cRecording_Display : public cDisplay {
public:
    void Set_Caption(std::string_view label, const std::string& text) override;
    std::string Caption(std::string_view label) override;
    void Set_Row_Caption(std::string_view table, unsigned row, const std::string& text) override;
    uint32_t Row_Colour(unsigned row) override;
    void Set_Row_Colour(unsigned row, uint32_t colour) override;
    void Process_Messages() override;
    bool Context_Menu_Key_Down() override;
    std::string Edit_Time_Count_Text() override { return Edit_Text; }
    bool Lines_Checked() override { return Lines; }
    bool Intersections_Checked() override { return Intersections; }

    void Worker_Finished(unsigned row, const cThread_Deviation_Lines& worker) override;

    std::string Row_Caption(std::string_view table, unsigned row) const;
    // The recorded writes whose text starts with `prefix`.
    std::vector<std::string> Writes_Starting(const std::string& prefix) const;

    std::vector<std::string> Writes;
    std::map<std::string, std::string, std::less<>> Captions;
    std::map<unsigned, uint32_t> Colours;
    std::string Edit_Text = "1";
    bool Lines = false;
    bool Intersections = false;
    unsigned Pumps = 0;
    // The exact worst deviation of each finished row's worker.
    std::map<unsigned, long double> Finished_Deviation;
    std::function<void()> On_Process_Messages;
    std::function<bool()> Key_Down;
};
