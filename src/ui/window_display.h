#pragma once

#include "run/display.h"

namespace ui {
using namespace run;

class TForm_Main;

// The run control's view of the main window: captions and colours go into the form's labels and
// the tracking panel's tables. A label that no longer exists (the panel was freed) is never
// written: the write is dropped.
class cWindow_Display final : public cDisplay {
public:
    explicit cWindow_Display(TForm_Main& form);

    void Set_Caption(std::string_view label, const std::string& text) override;
    std::string Caption(std::string_view label) override;
    void Set_Row_Caption(std::string_view table, unsigned row, const std::string& text) override;
    uint32_t Row_Colour(unsigned row) override;
    void Set_Row_Colour(unsigned row, uint32_t colour) override;
    void Process_Messages() override;
    bool Context_Menu_Key_Down() override;
    uint32_t Text_Colour(std::string_view label) override;
    void Set_Text_Colour(std::string_view label, uint32_t colour) override;
    uint32_t Row_Text_Colour(std::string_view table, unsigned row) override;
    void Set_Row_Text_Colour(std::string_view table, unsigned row, uint32_t colour) override;
    void Run_Details_Ready(const cRun_Details& details) override;
    bool Closing() override;

private:
    TForm_Main& Form;
};

} // namespace ui
