#pragma once

#include "platform/services.h"

#include <QPointer>
#include <QWidget>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QMessageBox;

namespace platform::qt {

// Shows a box with the text, the caption, one OK button and no icon, modal, and returns when it
// was closed. Interface thread only.
//
// The box blocks the user's input to every other window itself rather than through Qt's
// modality, which would also drop a close that the window manager sends to a blocked window:
// here that close reaches the window, which can hold it until the box is closed
// (When_Modal_Boxes_Closed).
void Show_Modal_Box(const std::string& text, const std::string& caption, QWidget* parent);

// Whether a box of Show_Modal_Box is open now (interface thread).
bool Modal_Box_Open();
// Runs `action` from the event loop once no box of Show_Modal_Box is open any more (at once,
// queued, if none is open now), unless `context` is gone by then. Interface thread.
void When_Modal_Boxes_Closed(QObject* context, std::function<void()> action);

// Every message box is at least this much wider than its caption in the application's font:
// room for the title-bar buttons, so the caption is never cut.
inline constexpr int Title_Bar_Buttons_Width = 120;

// The message-box service of the window. Constructed on the interface thread (after the
// QApplication); installs itself as the platform's Message_Box for its lifetime, on top of the
// services in force then.
//
// On the interface thread a box is modal (Show_Modal_Box). A worker's box is handed to the
// interface thread by a queued call and opened there, not modal and without a nested event loop,
// so the window stays usable (Cancel, the context-menu key, the close) and goes on polling and
// painting; only the calling worker waits, on its own request, until its box is closed. Several
// can be open at once.
class cMessage_Boxes {
public:
    cMessage_Boxes();
    // Answers every box still open or on its way, and waits until no worker is inside Show.
    ~cMessage_Boxes();
    cMessage_Boxes(const cMessage_Boxes&) = delete;
    cMessage_Boxes& operator=(const cMessage_Boxes&) = delete;

    // The window that boxes stand over (interface thread).
    void Set_Parent(QWidget* parent);

    // Any thread; returns when the box was closed (or answered, see Answer_All).
    void Show(const std::string& text, const std::string& caption);
    // Interface thread: opens a box that is not modal and returns at once.
    void Show_No_Wait(const std::string& text, const std::string& caption);

    // Closes every worker box that is open or on its way and answers every later worker box at
    // once: the window is closing and no one will read them. Interface thread.
    void Answer_All();
    bool Answering_All() const;

    // Worker boxes open on the screen now (interface thread).
    int Open_Count() const;

private:
    struct cRequest;

    void Open(const std::shared_ptr<cRequest>& request);
    static void Answer(cRequest& request);

    // Receives the queued calls; lives on the interface thread.
    QObject Receiver;
    QPointer<QWidget> Parent;

    mutable std::mutex Requests_Mutex;
    std::condition_variable Requests_Done;
    std::vector<std::shared_ptr<cRequest>> Requests; // workers inside Show
    bool Answering = false;                          // guarded by Requests_Mutex
    int Open_Boxes = 0;                              // interface thread only

    cScoped_Services Installed;
};

} // namespace platform::qt
