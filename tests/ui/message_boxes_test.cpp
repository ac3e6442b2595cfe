// Message boxes from the interface thread and from workers, while the window keeps polling.

#include "search/shared_state.h"
#include "support/window_fixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <memory>

using namespace search;
using namespace run;
using namespace ui;

namespace {

// Matches the whole text and gives null when no such box is visible, so the steps below can use it
// as a condition to wait for. The pointer is good only while the box exists.
QMessageBox* Box_With_Text(const QString& text)
{
    for (QMessageBox* box : cBox_Watcher::Visible_Boxes()) {
        if (box->text() == text) {
            return box;
        }
    }
    return nullptr;
}

} // namespace

// There is no common setup: each test builds the box service or the window it needs and drops it
// at its end. Boxes from the interface thread are answered from timers, those from workers through
// cWorker_Box, whose Returned flag tells when the worker's call came back.
class cMessage_Boxes_Test : public QObject {
    Q_OBJECT

private slots:
    // Message_Box returns only when the box is answered, so the checks read what the watcher
    // recorded while it was open. The last one makes sure the modal state ended with the box.
    void Interface_Thread_Box_Is_Modal()
    {
        platform::qt::cMessage_Boxes boxes;
        cBox_Watcher watcher;
        platform::Message_Box("Обнаруженная погрешность: 0.75", "Выход за пределы");
        QCOMPARE(watcher.Seen.size(), size_t(1));
        QCOMPARE(watcher.Seen[0].Text, QString("Обнаруженная погрешность: 0.75"));
        QCOMPARE(watcher.Seen[0].Caption, QString("Выход за пределы"));
        QCOMPARE(watcher.Seen[0].Icon, QMessageBox::NoIcon);
        QCOMPARE(watcher.Seen[0].Buttons, 1);
        QVERIFY(watcher.Seen[0].Modal);
        QVERIFY(!platform::qt::Modal_Box_Open());
    }

    // While a box of the interface thread is open the window takes no input, yet nothing is
    // modal in Qt's sense, so a close from the window manager reaches the window: it is held and
    // carried out once the box is closed.
    void Interface_Thread_Box_Blocks_Input_And_Holds_The_Close()
    {
        QObject scope; // owns the test's timers
        cWindow window(2);
        TForm_Main& form = window.Form;
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Each of these starts at the value that fails its check, so a callback that never ran
        // cannot pass as success.
        bool qt_modal = true;
        bool close_refused = false;
        bool visible_after_close = false;
        int box_width = 0;
        // Runs in the event loop of the open box, while Message_Box below is still waiting. It
        // only records: a QVERIFY in here would leave the lambda, not the test.
        After(scope, 50, [&] {
            qt_modal = QGuiApplication::modalWindow() != nullptr;
            QTest::mouseClick(form.Button_Cancel, Qt::LeftButton); // swallowed
            QTest::keyClick(form.Edit_Time_Count, Qt::Key_5);      // swallowed
            // close() gives false when the window turned the close event down.
            close_refused = !form.close();
            // Events are handled for another 20 ms, so a close that was merely delayed would have
            // hidden the window before the next line looks.
            QTest::qWait(20);
            visible_after_close = form.isVisible();
            const auto open = cBox_Watcher::Visible_Boxes();
            if (open.size() == 1) {
                box_width = open[0]->width();
                cBox_Watcher::Click_Ok(open[0]);
            }
        });
        platform::Message_Box("Отмена старта. Ещё есть незавершённые потоки.",
                              "Ну вот неймётся понажимать, да?");
        QVERIFY(!qt_modal);
        // Cancel_Flag still 0 shows that the click on Cancel had no effect, and the field still
        // reading "1" shows the same for the key 5.
        QCOMPARE(form.Session().Cancel_Flag.load(), uint8_t(0));
        QCOMPARE(form.Edit_Time_Count->text(), QString("1"));
        QVERIFY(close_refused);
        QVERIFY(visible_after_close);
        QVERIFY(box_width >= cBox_Watcher::Caption_Width("Ну вот неймётся понажимать, да?"));
        // The held close is carried out from the event loop after Message_Box has returned, so
        // this waits for it instead of checking once. The global group box pointer is compared
        // only after that.
        QTRY_VERIFY(!form.isVisible());
        QVERIFY(ui::GroupBox_Track_Threads == nullptr);
    }

    // The two rows swap what decides the width: in the first the caption is far longer than the
    // text, in the second the text is longer than the caption.
    void Boxes_Are_Wide_Enough_For_Caption_And_Text_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("caption");
        QTest::newRow("short text, long caption")
            << "Ok?"
            << "Ну вот неймётся понажимать, да? Ну вот неймётся понажимать";
        QTest::newRow("long text, short caption")
            << "Обнаруженная погрешность: 0.000424333855335135 при X1 = 127440000"
            << "c";
    }

    void Boxes_Are_Wide_Enough_For_Caption_And_Text()
    {
        QFETCH(QString, text);
        QFETCH(QString, caption);
        platform::qt::cMessage_Boxes boxes;
        int width = 0;
        bool text_whole = false;
        int looks = 0;
        QTimer answer;
        // Looks at the box from inside its own event loop, every 10 ms. The variables keep the
        // last measurement, which is what the checks after Message_Box judge.
        connect(&answer, &QTimer::timeout, [&] {
            for (QMessageBox* box : cBox_Watcher::Visible_Boxes()) {
                width = box->width();
                for (const QLabel* label : box->findChildren<QLabel*>()) {
                    // On one line, or wrapped into lines that all fit.
                    if (label->text() == text) {
                        // A wrapped label is whole when it is at least as high as its text needs
                        // at the present width; a label on one line is whole when it is at least
                        // as wide as the text.
                        text_whole =
                            label->wordWrap()
                                ? label->height() >= label->heightForWidth(label->width())
                                : label->width() >= label->fontMetrics().horizontalAdvance(text);
                    }
                }
                // A box just shown on a loaded machine may not have laid itself out yet: it is
                // measured again at the next ticks, for up to two seconds.
                const bool settled = width >= cBox_Watcher::Caption_Width(caption) && text_whole;
                // The 200th look closes the box even if it still measures too small: Message_Box
                // then returns and the checks below report the failure, where otherwise the test
                // would hang.
                if (settled || ++looks >= 200) {
                    cBox_Watcher::Click_Ok(box);
                }
            }
        });
        // Must be running before the next line, which blocks until a tick has answered the box.
        answer.start(10);
        platform::Message_Box(text.toStdString(), caption.toStdString());
        QVERIFY(width >= cBox_Watcher::Caption_Width(caption));
        QVERIFY(text_whole);
    }

    void Worker_Boxes_While_The_Window_Polls()
    {
        platform::cScoped_Services services(Quiet_Services(2));
        platform::qt::cMessage_Boxes boxes;
        // Declared after the boxes it points to, so it is destroyed before them.
        TForm_Main form(&boxes);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.Intersection_Engine = cIntersection_Engine::Reference; // ends at once when cancelled
        form.RadioButton_Intersections->setChecked(true);

        std::unique_ptr<cWorker_Box> first;
        std::unique_ptr<cWorker_Box> second;
        int open_together = 0;
        // Starts as true and the other flags as false, so a step that was never reached makes the
        // test fail.
        bool modal = true;
        bool window_takes_input = false;
        bool both_waiting = false;
        bool run_polled_meanwhile = false;
        bool first_returned_alone = false;
        const auto running = [&] { return !All_Slots_Empty(form.Session()); };
        // Each step pairs a condition with an action. They carry the test through two boxes opened
        // one after the other, a look at both, input to the window, the two answers and at last
        // Cancel, all while the click on Start below has not returned.
        cSteps steps({
            {running, [&] { first = std::make_unique<cWorker_Box>("first report", "A"); }},
            {[&] { return Box_With_Text("first report") != nullptr; },
             [&] { second = std::make_unique<cWorker_Box>("second report", "B"); }},
            {[&] { return cBox_Watcher::Visible_Boxes().size() == 2; },
             [&] {
                 const auto open = cBox_Watcher::Visible_Boxes();
                 open_together = int(open.size());
                 // Not modal: the window manager's close and the user's input reach the window.
                 modal =
                     QGuiApplication::modalWindow() != nullptr || platform::qt::Modal_Box_Open();
                 // Despite its name the flag gathers more than modality: it also turns true for a
                 // box with another parent than the form, with an icon, or with a number of
                 // buttons other than one.
                 for (QMessageBox* box : open) {
                     modal = modal || box->windowModality() != Qt::NonModal ||
                             box->parentWidget() != &form || box->icon() != QMessageBox::NoIcon ||
                             box->buttons().size() != 1;
                 }
                 both_waiting = !first->Returned && !second->Returned;
                 // The run's next pass writes the overall labels again: proof that it goes on.
                 form.Label_Deviation_Max->Set_Caption("probe");
             }},
            {[&] { return form.Label_Deviation_Max->text() != "probe"; },
             [&] {
                 // The run must still be going as well: a label rewritten once it had ended would
                 // not show that it went on beside the open boxes.
                 run_polled_meanwhile = form.Label_Deviation_Max->text() != "probe" && running();
                 // The window takes input while worker boxes are open.
                 QTest::mouseClick(form.Edit_Time_Count, Qt::LeftButton);
                 // The field holds "1"; End puts the cursor behind it, so the 7 makes "17"
                 // wherever the click had placed the cursor.
                 QTest::keyClick(form.Edit_Time_Count, Qt::Key_End);
                 QTest::keyClick(form.Edit_Time_Count, Qt::Key_7);
                 window_takes_input = form.Edit_Time_Count->text() == "17";
                 if (QMessageBox* box = Box_With_Text("first report")) {
                     cBox_Watcher::Click_Ok(box);
                 }
             }},
            {[&] { return first->Returned.load(); },
             [&] {
                 // Answering one box must release its own worker only; the second one still waits
                 // for its box.
                 first_returned_alone = first->Returned && !second->Returned;
                 if (QMessageBox* box = Box_With_Text("second report")) {
                     cBox_Watcher::Click_Ok(box);
                 }
             }},
            {[&] { return second->Returned.load(); },
             [&] { QTest::mouseClick(form.Button_Cancel, Qt::LeftButton); }},
        });
        // Returns when the run is over, which the last step brings about by pressing Cancel. The
        // results are checked only then.
        QTest::mouseClick(form.Button_Start, Qt::LeftButton);

        QCOMPARE(open_together, 2);
        QVERIFY(!modal);
        QVERIFY(window_takes_input);
        QVERIFY(both_waiting);
        QVERIFY(run_polled_meanwhile);
        QVERIFY(first_returned_alone);
        QVERIFY(!steps.Late());
        QTRY_VERIFY(second->Returned);
        QCOMPARE(boxes.Open_Count(), 0);
    }

    void Answer_All_Releases_Every_Worker()
    {
        platform::qt::cMessage_Boxes boxes;
        cWorker_Box shown("shown", "c");
        // The box is asked for on the worker's thread and shown by this one, so the test has to
        // let events run until the count reaches 1.
        QTRY_COMPARE(boxes.Open_Count(), 1);
        boxes.Answer_All();
        QTRY_VERIFY(shown.Returned);
        QTRY_VERIFY(cBox_Watcher::Visible_Boxes().empty());
        // Later boxes are answered at once and never shown.
        cWorker_Box later("later", "c");
        QTRY_VERIFY(later.Returned);
        QCOMPARE(boxes.Open_Count(), 0);
    }

    // The service goes away while a worker still waits in its call; the call must come back all
    // the same. The worker object is destroyed only after Returned is set.
    void Destruction_Releases_A_Waiting_Worker()
    {
        auto boxes = std::make_unique<platform::qt::cMessage_Boxes>();
        auto worker = std::make_unique<cWorker_Box>("left open", "c");
        QTRY_COMPARE(boxes->Open_Count(), 1);
        boxes.reset();
        QTRY_VERIFY(worker->Returned);
        worker.reset();
    }

    // The box is a child of the window given to Set_Parent, so Qt deletes it along with that
    // window and nobody presses OK. The service lives on: it must release the worker and bring its
    // count back to 0.
    void A_Box_Destroyed_With_Its_Window_Releases_Its_Worker()
    {
        platform::qt::cMessage_Boxes boxes;
        auto window = std::make_unique<QWidget>();
        window->show();
        boxes.Set_Parent(window.get());
        cWorker_Box worker("owned by the window", "c");
        QTRY_COMPARE(boxes.Open_Count(), 1);
        window.reset();
        QTRY_VERIFY(worker.Returned);
        QCOMPARE(boxes.Open_Count(), 0);
    }

    void Context_Menu_Key_State()
    {
        platform::qt::cContext_Menu_Key key;
        QWidget target;
        // The events go to a plain widget that the key tracker was never told about, so the
        // tracker has to notice them at the level of the application.
        const auto send = [&](QEvent::Type type, int code, bool repeat) {
            QKeyEvent event(type, code, Qt::NoModifier, QString(), repeat);
            QApplication::sendEvent(&target, &event);
        };
        send(QEvent::KeyPress, Qt::Key_Menu, true); // auto-repeat alone is no press
        QVERIFY(!key.Down());
        send(QEvent::KeyPress, Qt::Key_Menu, false);
        QVERIFY(key.Down());
        send(QEvent::KeyRelease, Qt::Key_Menu, true); // auto-repeat's release: still held
        QVERIFY(key.Down());
        send(QEvent::KeyRelease, Qt::Key_Space, false);
        QVERIFY(key.Down());
        send(QEvent::KeyRelease, Qt::Key_Menu, false);
        QVERIFY(!key.Down());

        send(QEvent::KeyPress, Qt::Key_Menu, false);
        // A key let go while another application is active sends no release here, so losing
        // activation must itself count as the release; otherwise the key would seem held from then
        // on.
        QEvent deactivate(QEvent::ApplicationDeactivate);
        QApplication::sendEvent(qApp, &deactivate);
        QVERIFY(!key.Down());
    }
};

QTEST_MAIN(cMessage_Boxes_Test)
#include "message_boxes_test.moc"
