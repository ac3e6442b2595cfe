/*
 * Shows the message over the active window and returns when the box has been closed.
 */
#include "platform/qt/handler_guard.h"

#include "platform/qt/message_boxes.h"

#include <QApplication>

namespace platform::qt {

void Show_Exception(const std::string& message)
{
    Show_Modal_Box(message, QGuiApplication::applicationDisplayName().toStdString(),
                   QApplication::activeWindow());
}

} // namespace platform::qt
