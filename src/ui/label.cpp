/*
 * A QLabel that can refit itself to its caption and font, and that keeps its colours in its own
 * palette as plain RGB numbers.
 */
#include "ui/label.h"

#include <QEvent>

namespace ui {

cLabel::cLabel(QWidget* parent, bool auto_size) : QLabel(parent), Auto_Size_On(auto_size)
{
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTextFormat(Qt::PlainText);
    // Without the fill, the colour from Set_Colour would not be painted.
    setAutoFillBackground(true);
}

bool cLabel::Auto_Size() const
{
    return Auto_Size_On;
}

void cLabel::Set_Caption(const QString& text)
{
    setText(text);
    if (Auto_Size_On) {
        adjustSize();
    }
}

uint32_t cLabel::Colour() const
{
    // rgb() carries alpha in the top byte, so 0xFF808080 is masked to 0x808080.
    return palette().color(QPalette::Window).rgb() & 0xFFFFFFu;
}

void cLabel::Set_Colour(uint32_t colour)
{
    QPalette shade = palette();
    shade.setColor(QPalette::Window, QColor::fromRgb(colour));
    setPalette(shade);
}

uint32_t cLabel::Text_Colour() const
{
    return palette().color(QPalette::WindowText).rgb() & 0xFFFFFFu;
}

void cLabel::Set_Text_Colour(uint32_t colour)
{
    QPalette shade = palette();
    shade.setColor(QPalette::WindowText, QColor::fromRgb(colour));
    setPalette(shade);
}

void cLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    // Set_Caption refits after new text; a font change is caught here, once QLabel has handled it.
    if (event->type() == QEvent::FontChange && Auto_Size_On) {
        adjustSize();
    }
}

} // namespace ui
