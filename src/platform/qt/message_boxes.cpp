#include "platform/qt/message_boxes.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QMetaObject>
#include <QSpacerItem>
#include <QThread>
#include <QWindow>
#include <algorithm>
#include <utility>

namespace platform::qt {

namespace {

QMessageBox* Make_Box(const std::string& text, const std::string& caption, QWidget* parent)
{
    auto* box = new QMessageBox(parent);
    box->setIcon(QMessageBox::NoIcon);
    box->setWindowTitle(QString::fromStdString(caption));
    box->setTextFormat(Qt::PlainText);
    box->setText(QString::fromStdString(text));
    box->setStandardButtons(QMessageBox::Ok);
    box->setDefaultButton(QMessageBox::Ok);
    // The box sizes itself for its text only; a row of fixed width across its layout makes it
    // wide enough for its caption and the title-bar buttons too. Added last: setting the icon
    // or the buttons may rebuild the layout.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
        const int caption_width =
            QFontMetrics(QApplication::font()).horizontalAdvance(box->windowTitle());
        grid->addItem(new QSpacerItem(caption_width + Title_Bar_Buttons_Width, 0,
                                      QSizePolicy::Fixed, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    return box;
}

// The user's input that a modal box keeps from every other window. Key releases pass, so a key
// held down before the box opened is seen released (nothing acts on a release alone).
bool Is_User_Input(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

// The open boxes of Show_Modal_Box, innermost last, and what waits for all of them to close.
// Interface thread only.
class cModal_Boxes : public QObject {
public:
    // The filter sits on the application object, of which a process may make several in turn.
    void Install()
    {
        if (Application != QCoreApplication::instance()) {
            Application = QCoreApplication::instance();
            Application->installEventFilter(this);
        }
    }

    std::vector<QPointer<QWidget>> Open;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> Waiting;
    QPointer<QCoreApplication> Application;

    void Closed()
    {
        std::erase_if(Open, [](const QPointer<QWidget>& box) { return box.isNull(); });
        if (!Open.empty()) {
            return;
        }
        for (auto& [context, action] : std::exchange(Waiting, {})) {
            if (context) {
                QMetaObject::invokeMethod(context, std::move(action), Qt::QueuedConnection);
            }
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (Open.empty() || !Is_User_Input(event->type())) {
            return false;
        }
        QWidget* top = Open.back();
        if (top == nullptr) {
            return false;
        }
        if (auto* widget = qobject_cast<QWidget*>(watched);
            widget != nullptr && (widget == top || top->isAncestorOf(widget))) {
            return false;
        }
        if (auto* window = qobject_cast<QWindow*>(watched);
            window != nullptr && window == top->windowHandle()) {
            return false;
        }
        if (event->type() == QEvent::MouseButtonPress) {
            // A click elsewhere brings the box forward, as a modal box does.
            top->raise();
            top->activateWindow();
        }
        return true;
    }
};

cModal_Boxes& Modal_Boxes()
{
    static auto* boxes = new cModal_Boxes; // outlives every application object
    boxes->Install();
    return *boxes;
}

bool On_Interface_Thread()
{
    return QCoreApplication::instance() != nullptr &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

} // namespace

void Show_Modal_Box(const std::string& text, const std::string& caption, QWidget* parent)
{
    // Guarded: a parent that is destroyed while the box is open takes the box with it.
    QPointer<QMessageBox> box = Make_Box(text, caption, parent);
    box->setWindowModality(Qt::NonModal);
    cModal_Boxes& modal = Modal_Boxes();
    modal.Open.emplace_back(box.data());
    QEventLoop loop;
    QObject::connect(box, &QDialog::finished, &loop, &QEventLoop::quit);
    QObject::connect(box, &QObject::destroyed, &loop, &QEventLoop::quit);
    box->show();
    if (box) {
        loop.exec(QEventLoop::DialogExec);
    }
    delete box.data();
    modal.Closed();
}

bool Modal_Box_Open()
{
    cModal_Boxes& modal = Modal_Boxes();
    return std::any_of(modal.Open.begin(), modal.Open.end(),
                       [](const QPointer<QWidget>& box) { return !box.isNull(); });
}

void When_Modal_Boxes_Closed(QObject* context, std::function<void()> action)
{
    Modal_Boxes().Waiting.emplace_back(context, std::move(action));
    Modal_Boxes().Closed();
}

// One worker's box: the worker waits on it until Answered.
struct cMessage_Boxes::cRequest {
    std::string Text;
    std::string Caption;
    std::mutex Mutex;
    std::condition_variable Closed;
    bool Answered = false;
    QPointer<QMessageBox> Box; // interface thread only
    bool Open = false;         // interface thread only
};

cMessage_Boxes::cMessage_Boxes()
    : Installed([this] {
          cServices services = Services();
          services.Message_Box = [this](const std::string& text, const std::string& caption) {
              Show(text, caption);
          };
          services.Message_Box_No_Wait = [this](const std::string& text,
                                                const std::string& caption) {
              Show_No_Wait(text, caption);
          };
          return services;
      }())
{
}

cMessage_Boxes::~cMessage_Boxes()
{
    Answer_All();
    std::unique_lock lock(Requests_Mutex);
    Requests_Done.wait(lock, [this] { return Requests.empty(); });
}

void cMessage_Boxes::Set_Parent(QWidget* parent)
{
    Parent = parent;
}

void cMessage_Boxes::Show(const std::string& text, const std::string& caption)
{
    if (On_Interface_Thread()) {
        Show_Modal_Box(text, caption, Parent);
        return;
    }
    auto request = std::make_shared<cRequest>();
    request->Text = text;
    request->Caption = caption;
    {
        // Registered under the same lock that Answer_All sets Answering with, so a request is
        // either answered here at once or reached by Answer_All.
        std::lock_guard lock(Requests_Mutex);
        if (Answering) {
            return;
        }
        Requests.push_back(request);
    }
    QMetaObject::invokeMethod(
        &Receiver, [this, request] { Open(request); }, Qt::QueuedConnection);
    {
        std::unique_lock lock(request->Mutex);
        request->Closed.wait(lock, [&] { return request->Answered; });
    }
    std::lock_guard lock(Requests_Mutex);
    Requests.erase(std::find(Requests.begin(), Requests.end(), request));
    if (Requests.empty()) {
        Requests_Done.notify_all();
    }
}

void cMessage_Boxes::Show_No_Wait(const std::string& text, const std::string& caption)
{
    // Not modal, and no one waits for it: it goes when its button closes it, or with its window.
    QMessageBox* box = Make_Box(text, caption, Parent);
    box->setWindowModality(Qt::NonModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}

void cMessage_Boxes::Open(const std::shared_ptr<cRequest>& request)
{
    {
        std::lock_guard lock(request->Mutex);
        if (request->Answered) {
            return;
        }
    }
    if (Answering_All()) {
        Answer(*request);
        return;
    }
    QMessageBox* box = Make_Box(request->Text, request->Caption, Parent);
    box->setWindowModality(Qt::NonModal);
    request->Box = box;
    request->Open = true;
    ++Open_Boxes;
    // Closed by its button, or destroyed with its window: either way the worker goes on.
    const auto closed = [this, request] {
        if (request->Open) {
            request->Open = false;
            --Open_Boxes;
        }
        Answer(*request);
    };
    QObject::connect(box, &QDialog::finished, &Receiver, [closed, box](int) {
        closed();
        box->deleteLater();
    });
    QObject::connect(box, &QObject::destroyed, &Receiver, closed);
    // show() returns at once: the interface thread goes back to its polling.
    box->show();
}

void cMessage_Boxes::Answer(cRequest& request)
{
    std::lock_guard lock(request.Mutex);
    request.Answered = true;
    request.Closed.notify_all();
}

void cMessage_Boxes::Answer_All()
{
    std::vector<std::shared_ptr<cRequest>> pending;
    {
        std::lock_guard lock(Requests_Mutex);
        Answering = true;
        pending = Requests;
    }
    for (const auto& request : pending) {
        if (request->Box) {
            request->Box->done(QMessageBox::Ok); // emits finished, which answers
        } else {
            Answer(*request); // still queued: Open will find it answered
        }
    }
}

bool cMessage_Boxes::Answering_All() const
{
    std::lock_guard lock(Requests_Mutex);
    return Answering;
}

int cMessage_Boxes::Open_Count() const
{
    return Open_Boxes;
}

} // namespace platform::qt
