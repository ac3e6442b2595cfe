#pragma once

#include "run/display.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>

namespace run {
using namespace search;

// A display that shows nothing: it keeps every caption by label name (and panel labels by table
// and row) and every row colour, read back exactly as set; no events, no context-menu key.
// Headless front ends, tests and benchmarks build on it.
class cCaption_Store : public cDisplay {
public:
    void Set_Caption(std::string_view label, const std::string& text) override;
    std::string Caption(std::string_view label) override;
    void Set_Row_Caption(std::string_view table, unsigned row, const std::string& text) override;
    uint32_t Row_Colour(unsigned row) override;
    void Set_Row_Colour(unsigned row, uint32_t colour) override;
    void Process_Messages() override {}
    bool Context_Menu_Key_Down() override { return false; }
    uint32_t Text_Colour(std::string_view label) override;
    void Set_Text_Colour(std::string_view label, uint32_t colour) override;
    uint32_t Row_Text_Colour(std::string_view table, unsigned row) override;
    void Set_Row_Text_Colour(std::string_view table, unsigned row, uint32_t colour) override;

    // The caption of a panel label, or "" before the run wrote it.
    std::string Row_Caption(std::string_view table, unsigned row) const;

private:
    std::map<std::string, std::string, std::less<>> Captions;
    std::map<std::pair<std::string, unsigned>, std::string, std::less<>> Row_Captions;
    std::map<unsigned, uint32_t> Colours;
    std::map<std::string, uint32_t, std::less<>> Text_Colours;
    std::map<std::pair<std::string, unsigned>, uint32_t, std::less<>> Row_Text_Colours;
};

} // namespace run
