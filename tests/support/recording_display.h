#pragma once

#include "run/caption_store.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

// A display that records every write in order ("Label_Deviation_Max=----",
// "Labels_Thread_Percent0=37% (5%)", "colour0=00ff00") besides keeping the captions and colours.
// Tests hook the event pump and the context-menu key to click buttons in the middle of a run.
class cRecording_Display : public run::cCaption_Store {
public:
    void Set_Caption(std::string_view label, const std::string& text) override;
    void Set_Row_Caption(std::string_view table, unsigned row, const std::string& text) override;
    void Set_Row_Colour(unsigned row, uint32_t colour) override;
    void Process_Messages() override;
    bool Context_Menu_Key_Down() override;
    void Worker_Finished(unsigned row, const search::cThread_Deviation_Lines& worker) override;
    void Run_Ended(const run::cRun_End& end) override;
    // Recorded as "text:Label_Deviation_Max=ff0000" and "text:Labels_Thread_Deviation0=ff0000".
    void Set_Text_Colour(std::string_view label, uint32_t colour) override;
    void Set_Row_Text_Colour(std::string_view table, unsigned row, uint32_t colour) override;

    // The recorded writes whose text starts with `prefix`.
    std::vector<std::string> Writes_Starting(const std::string& prefix) const;

    std::vector<std::string> Writes;
    unsigned Pumps = 0;
    // The exact worst deviation of each finished row's worker.
    std::map<unsigned, long double> Finished_Deviation;
    // Every end of a run of a series, in order.
    std::vector<run::cRun_End> Ends;
    std::function<void()> On_Process_Messages;
    std::function<bool()> Key_Down;
};
