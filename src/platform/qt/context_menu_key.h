#pragma once

#include <QObject>

namespace platform::qt {

// Whether the context-menu key (Qt::Key_Menu) is held down, as an application-wide event filter
// sees it: auto-repeated presses and releases are ignored, and the key is forgotten when the
// application loses focus, so a release that went to another application never leaves it down.
// Installs itself on the QApplication for its lifetime; interface thread only.
class cContext_Menu_Key : public QObject {
public:
    cContext_Menu_Key();
    ~cContext_Menu_Key() override;
    cContext_Menu_Key(const cContext_Menu_Key&) = delete;
    cContext_Menu_Key& operator=(const cContext_Menu_Key&) = delete;

    bool Down() const;
    // While on (a run polls the key), the key opens no context menu: it is a cancel key then.
    void Set_Menus_Off(bool off);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool Is_Down = false;
    bool Menus_Off = false;
};

} // namespace platform::qt
