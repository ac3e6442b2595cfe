#pragma once

#include "platform/language.h"

#include <QString>

namespace ui {

// A text of the sources (Russian) in the user's language, for a widget.
inline QString Tr(const char* source)
{
    return QString::fromUtf8(platform::Translate(source));
}
inline QString Tr(const platform::cText& text)
{
    return Tr(text.Source);
}

} // namespace ui
