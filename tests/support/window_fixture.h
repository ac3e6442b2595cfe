#pragma once

// What the window's tests share: quiet, fast platform services with a chosen processor count,
// a watcher that answers the message boxes a test causes, the text a control shows, and the
// panel's labels by row.

#include "platform/message_box.h"
#include "platform/qt/message_boxes.h"
#include "platform/services.h"
#include "run/labels.h"
#include "run/run_search.h"
#include "support/quiet_services.h"
#include "ui/form_main.h"
#include "ui/track_panel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// The platform fakes, the box service and a shown window, in the order they must be built.
struct cWindow {
    explicit cWindow(unsigned processors) : Services(Quiet_Services(processors)) { Form.show(); }
    platform::cScoped_Services Services;
    platform::qt::cMessage_Boxes Boxes;
    ui::TForm_Main Form{&Boxes};
};

struct cSeen_Box {
    QString Text;
    QString Caption;
    QMessageBox::Icon Icon;
    int Buttons;
    bool Modal; // a box of the interface thread was open when it was seen
};

// Looks for visible message boxes every few milliseconds (also inside a box's own event loop),
// records each once and, while Answering, clicks its OK button.
class cBox_Watcher {
public:
    explicit cBox_Watcher(bool answering = true) : Answering(answering)
    {
        QObject::connect(&Timer, &QTimer::timeout, [this] { Look(); });
        Timer.start(10);
    }

    bool Answering;
    std::vector<cSeen_Box> Seen;

    static std::vector<QMessageBox*> Visible_Boxes()
    {
        std::vector<QMessageBox*> boxes;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(window);
                box != nullptr && box->isVisible()) {
                boxes.push_back(box);
            }
        }
        return boxes;
    }

    static void Click_Ok(QMessageBox* box) { box->button(QMessageBox::Ok)->click(); }

    // The width a box needs for its caption in the application's font and the title-bar buttons.
    static int Caption_Width(const QString& caption)
    {
        return QFontMetrics(QApplication::font()).horizontalAdvance(caption) +
               platform::qt::Title_Bar_Buttons_Width;
    }

private:
    void Look()
    {
        for (QMessageBox* box : Visible_Boxes()) {
            if (!box->property("seen").toBool()) {
                box->setProperty("seen", true);
                Seen.push_back({box->text(), box->windowTitle(), box->icon(),
                                static_cast<int>(box->buttons().size()),
                                platform::qt::Modal_Box_Open()});
            }
            if (Answering) {
                Click_Ok(box);
            }
        }
    }

    QTimer Timer;
};

// Runs `action` once, `milliseconds` from now, from whatever event loop is running then, unless
// `scope` is gone by then (a test's local object, so no timer outlives the test's variables).
template <typename cAction> void After(QObject& scope, int milliseconds, cAction action)
{
    QTimer::singleShot(milliseconds, &scope, action);
}

// Runs a test's steps in order from whatever event loop is running, each as soon as its
// condition holds (looked at every 5 ms), so a loaded machine slows a test down but never
// reorders it. A step whose condition has not held within 20 s runs anyway and marks the
// sequence Late, so a test that never gets there still ends, and fails.
class cSteps {
public:
    struct cStep {
        std::function<bool()> Ready;
        std::function<void()> Action;
    };

    explicit cSteps(std::vector<cStep> steps) : Steps(std::move(steps))
    {
        QObject::connect(&Timer, &QTimer::timeout, [this] { Look(); });
        Timer.start(5);
    }

    bool Late() const { return Ran_Late; }
    bool Done() const { return Next == Steps.size(); }

private:
    void Look()
    {
        if (Busy || Done()) {
            return; // a step's own event loop (a click, a wait) must not run the next one
        }
        const bool ready = Steps[Next].Ready();
        if (!ready && std::chrono::steady_clock::now() - Since < std::chrono::seconds(20)) {
            return;
        }
        Ran_Late = Ran_Late || !ready;
        Busy = true;
        Steps[Next].Action();
        Busy = false;
        ++Next;
        Since = std::chrono::steady_clock::now();
        if (Done()) {
            Timer.stop();
        }
    }

    std::vector<cStep> Steps;
    size_t Next = 0;
    bool Busy = false;
    bool Ran_Late = false;
    std::chrono::steady_clock::time_point Since = std::chrono::steady_clock::now();
    QTimer Timer;
};

// The text a label, a button, an edit box or a combo box shows.
inline QString Text_Of(const QWidget* widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        return label->text();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        return button->text();
    }
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
        return edit->text();
    }
    if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
        return combo->currentText();
    }
    return {};
}

inline QString To_QString(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The panel's seven columns in order: their tables' names, the tables and their own Left.
struct cColumn_Look {
    const char* Name;
    ui::cLabel_Table* Table;
    int Left;
};

inline const cColumn_Look Panel_Columns[] = {
    {"Labels_Thread_Number_Busy", &ui::Labels_Thread_Number_Busy, 10},
    {"Labels_Thread_Begin_End_Discrete", &ui::Labels_Thread_Begin_End_Discrete, 40},
    {"Labels_Thread_Part_Size", &ui::Labels_Thread_Part_Size, 290},
    {"Labels_Thread_Percent", &ui::Labels_Thread_Percent, 540},
    {"Labels_Thread_Time", &ui::Labels_Thread_Time, 610},
    {"Labels_Thread_Deviation", &ui::Labels_Thread_Deviation, 760},
    {"Labels_Thread_XY", &ui::Labels_Thread_XY, 970},
};

// What keeps a panel row from being read, or empty: the labels of a column share one left edge,
// at or right of the column's own Left and at least 10 pixels after the widest caption of the
// column before it, and the group box holds every label whole, within its frame.
inline QString Panel_Columns_Fault(const run::cSession& session)
{
    const QRect inside = ui::GroupBox_Track_Threads->rect().adjusted(1, 1, -1, -1);
    int previous_right = 0;
    for (const cColumn_Look& column : Panel_Columns) {
        const int left = (*column.Table)[0]->x();
        if (left < column.Left || left < previous_right + 10) {
            return QString(column.Name) + " starts at " + QString::number(left) +
                   ", the column before it ends at " + QString::number(previous_right);
        }
        previous_right = 0;
        for (unsigned i = 0; i < session.Thread_Count; ++i) {
            const ui::cLabel& label = *(*column.Table)[i];
            if (label.x() != left || !inside.contains(label.geometry())) {
                return label.objectName() + " stands apart at " + QString::number(label.x());
            }
            previous_right = std::max(previous_right, label.geometry().right() + 1);
        }
    }
    return {};
}

inline bool All_Slots_Empty(const run::cSession& session)
{
    for (const auto* worker : session.Threads) {
        if (worker != nullptr) {
            return false;
        }
    }
    return true;
}

// A worker thread's message box: raised on its own thread, Returned once the box was answered.
class cWorker_Box {
public:
    cWorker_Box(std::string text, std::string caption)
        : Worker([this, text = std::move(text), caption = std::move(caption)] {
              platform::Message_Box(text, caption);
              Returned.store(true);
          })
    {
    }
    ~cWorker_Box() { Worker.join(); }
    cWorker_Box(const cWorker_Box&) = delete;
    cWorker_Box& operator=(const cWorker_Box&) = delete;

    // Before the thread, which sets it.
    std::atomic<bool> Returned{false};

private:
    std::thread Worker;
};
