/*
 * Tracks whether one key is held, through an event filter on the application object, which must
 * exist before construction. Key and focus events update the flag and travel on to their
 * receivers; the one event swallowed is a context menu raised from the keyboard while menus are
 * off.
 */
#include "platform/qt/context_menu_key.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>

namespace platform::qt {

cContext_Menu_Key::cContext_Menu_Key()
{
    QCoreApplication::instance()->installEventFilter(this);
}

cContext_Menu_Key::~cContext_Menu_Key()
{
    // The application object may be gone before this one, and then there is no filter to remove.
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeEventFilter(this);
    }
}

bool cContext_Menu_Key::Down() const
{
    return Is_Down;
}

void cContext_Menu_Key::Set_Menus_Off(bool off)
{
    Menus_Off = off;
}

bool cContext_Menu_Key::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ContextMenu:
        // Menus asked for with the mouse still open.
        if (Menus_Off &&
            static_cast<const QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
            return true; // consumed: no widget sees it
        }
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        // A key event propagates to the parents of its receiver and passes this filter once per
        // receiver; setting the state again is harmless.
        const auto* key = static_cast<const QKeyEvent*>(event);
        // A held key can repeat as release and press pairs, which would make the state flicker.
        if (key->key() == Qt::Key_Menu && !key->isAutoRepeat()) {
            Is_Down = event->type() == QEvent::KeyPress;
        }
        break;
    }
    case QEvent::ApplicationDeactivate:
        Is_Down = false;
        break;
    case QEvent::ApplicationStateChange:
        if (static_cast<const QApplicationStateChangeEvent*>(event)->applicationState() !=
            Qt::ApplicationActive) {
            Is_Down = false;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace platform::qt
