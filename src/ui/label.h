#pragma once

#include <QLabel>
#include <cstdint>

namespace ui {

// A label as the window's form description has it: opaque, text at the top left, and with
// AutoSize on it takes its text's width and height after every change of its text or font;
// with AutoSize off it keeps its bounds and a longer text is cut off at its right edge.
class cLabel : public QLabel {
public:
    cLabel(QWidget* parent, bool auto_size);

    bool Auto_Size() const;
    void Set_Caption(const QString& text);

    // The background colour (0xRRGGBB), read back exactly as set.
    uint32_t Colour() const;
    void Set_Colour(uint32_t colour);
    // The text colour (0xRRGGBB), read back exactly as set.
    uint32_t Text_Colour() const;
    void Set_Text_Colour(uint32_t colour);

protected:
    void changeEvent(QEvent* event) override;

private:
    bool Auto_Size_On;
};

} // namespace ui
