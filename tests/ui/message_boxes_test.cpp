// Message boxes from the interface thread and from workers, while the window keeps polling.

#include "window_fixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <memory>

namespace {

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

class cMessage_Boxes_Test : public QObject {
    Q_OBJECT

private slots:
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
        QCOMPARE(watcher.Seen[0].Modality, Qt::ApplicationModal);
    }

    void Worker_Boxes_While_The_Window_Polls()
    {
        QObject scope; // owns the test's timers
        platform::cScoped_Services services(Quiet_Services(2));
        platform::qt::cMessage_Boxes boxes;
        TForm_Main form(&boxes);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        Intersection_Engine = cIntersection_Engine::Reference; // ends at once when cancelled
        form.RadioButton_Intersections->setChecked(true);

        std::unique_ptr<cWorker_Box> first;
        std::unique_ptr<cWorker_Box> second;
        int open_together = 0;
        bool modal_to_window = true;
        bool both_waiting = false;
        bool run_polled_meanwhile = false;
        bool first_returned_alone = false;
        After(scope, 30, [&] { first = std::make_unique<cWorker_Box>("first report", "A"); });
        After(scope, 60, [&] { second = std::make_unique<cWorker_Box>("second report", "B"); });
        After(scope, 200, [&] {
            const auto open = cBox_Watcher::Visible_Boxes();
            open_together = int(open.size());
            for (QMessageBox* box : open) {
                modal_to_window = modal_to_window && box->windowModality() == Qt::WindowModal &&
                                  box->parentWidget() == &form &&
                                  box->icon() == QMessageBox::NoIcon && box->buttons().size() == 1;
            }
            both_waiting = !first->Returned && !second->Returned;
            // The run's next pass writes the overall labels again: proof that it goes on.
            form.Label_Deviation_Max->Set_Caption("probe");
        });
        After(scope, 260, [&] {
            run_polled_meanwhile = form.Label_Deviation_Max->text() != "probe";
            if (QMessageBox* box = Box_With_Text("first report")) {
                cBox_Watcher::Click_Ok(box);
            }
        });
        After(scope, 320, [&] {
            first_returned_alone = first->Returned && !second->Returned;
            if (QMessageBox* box = Box_With_Text("second report")) {
                cBox_Watcher::Click_Ok(box);
            }
        });
        After(scope, 380, [&] { QTest::mouseClick(form.Button_Cancel, Qt::LeftButton); });
        QTest::mouseClick(form.Button_Start, Qt::LeftButton);

        QCOMPARE(open_together, 2);
        QVERIFY(modal_to_window);
        QVERIFY(both_waiting);
        QVERIFY(run_polled_meanwhile);
        QVERIFY(first_returned_alone);
        QTRY_VERIFY(second->Returned);
        QCOMPARE(boxes.Open_Count(), 0);
    }

    void Answer_All_Releases_Every_Worker()
    {
        platform::qt::cMessage_Boxes boxes;
        cWorker_Box shown("shown", "c");
        QTRY_COMPARE(boxes.Open_Count(), 1);
        boxes.Answer_All();
        QTRY_VERIFY(shown.Returned);
        QTRY_VERIFY(cBox_Watcher::Visible_Boxes().empty());
        // Later boxes are answered at once and never shown.
        cWorker_Box later("later", "c");
        QTRY_VERIFY(later.Returned);
        QCOMPARE(boxes.Open_Count(), 0);
    }

    void Destruction_Releases_A_Waiting_Worker()
    {
        auto boxes = std::make_unique<platform::qt::cMessage_Boxes>();
        auto worker = std::make_unique<cWorker_Box>("left open", "c");
        QTRY_COMPARE(boxes->Open_Count(), 1);
        boxes.reset();
        QTRY_VERIFY(worker->Returned);
        worker.reset();
    }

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
        QEvent deactivate(QEvent::ApplicationDeactivate);
        QApplication::sendEvent(qApp, &deactivate);
        QVERIFY(!key.Down());
    }
};

QTEST_MAIN(cMessage_Boxes_Test)
#include "message_boxes_test.moc"
