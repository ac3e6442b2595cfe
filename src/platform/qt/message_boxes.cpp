#include "platform/qt/message_boxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QThread>
#include <algorithm>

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
    return box;
}

bool On_Interface_Thread()
{
    return QCoreApplication::instance() != nullptr &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

} // namespace

void Show_Modal_Box(const std::string& text, const std::string& caption, QWidget* parent)
{
    std::unique_ptr<QMessageBox> box(Make_Box(text, caption, parent));
    box->setWindowModality(Qt::ApplicationModal);
    box->exec();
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
    box->setWindowModality(Qt::WindowModal);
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
    // open() returns at once: the interface thread goes back to its polling.
    box->open();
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
