// Real runs in the window: what the panel and the overall labels show, and what the window does
// while a run polls: Cancel, a second Start, the context-menu key, and closing the window.

#include "platform/services.h"
#include "run/caption_store.h"
#include "search/shared_state.h"
#include "support/window_fixture.h"
#include "ui/form_details.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <atomic>
#include <map>
#include <memory>

using namespace search;
using namespace run;
using namespace ui;

namespace {

QString Row_Text(const ui::cLabel_Table& table, unsigned row)
{
    return table[row]->text();
}

const QRegularExpression Whole_Number("^\\d+$");

} // namespace

class cRun_Window_Test : public QObject {
    Q_OBJECT

private slots:
    void Lines_Run_data()
    {
        QTest::addColumn<unsigned>("processors");
        QTest::addColumn<QStringList>("ranges");
        QTest::newRow("one worker") << 2u << QStringList{"For: 0-->129600000 с шагом 2160000"};
        QTest::newRow("three workers") << 4u
                                       << QStringList{"For: 0-->43200000 с шагом 2160000",
                                                      "For: 43200000-->86400000 с шагом 2160000",
                                                      "For: 86400000-->129600000 с шагом 2160000"};
        QTest::newRow("seven workers")
            << 8u << QStringList{"For: 0-->17280000 с шагом 2160000",
                                 "For: 17280000-->36720000 с шагом 2160000",
                                 "For: 36720000-->54000000 с шагом 2160000",
                                 "For: 54000000-->73440000 с шагом 2160000",
                                 "For: 73440000-->90720000 с шагом 2160000",
                                 "For: 90720000-->110160000 с шагом 2160000",
                                 "For: 110160000-->129600000 с шагом 2160000"};
    }

    void Lines_Run()
    {
        QFETCH(unsigned, processors);
        QFETCH(QStringList, ranges);
        cWindow window(processors);
        TForm_Main& form = window.Form;
        const auto rows = static_cast<unsigned>(ranges.size());
        QCOMPARE(form.Session().Thread_Count, rows);

        // Watch the rows while the run polls: busy rows turn lime and show their progress.
        bool seen_lime = false;
        bool seen_progress = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] {
            for (unsigned i = 0; i < rows; ++i) {
                seen_lime = seen_lime || form.Display().Row_Colour(i) == clLime;
                seen_progress =
                    seen_progress || Row_Text(ui::Labels_Thread_Percent, i).contains("% (");
            }
        });
        watch.start(5);

        form.RadioButton_Lines->setChecked(true);
        form.Edit_Time_Count->setText("2");
        QTest::mouseClick(form.Button_Start, Qt::LeftButton); // returns when the series is over
        watch.stop();
        QVERIFY(seen_lime);
        QVERIFY(seen_progress);
        QVERIFY(All_Slots_Empty(form.Session()));

        // The same run without a window gives the texts the window must show.
        cCaption_Store reference;
        cSession session(rows, 1000);
        cSeries_Request request;
        request.Mode = cMode::Lines;
        QVERIFY(Run_Search(reference, session, request));

        for (unsigned i = 0; i < rows; ++i) {
            QCOMPARE(form.Display().Row_Colour(i), clBlack);
            QCOMPARE(Row_Text(ui::Labels_Thread_Begin_End_Discrete, i), ranges[int(i)]);
            for (std::string_view table : {run::Labels_Thread_Begin_End_Discrete,
                                           run::Labels_Thread_Part_Size, run::Labels_Thread_Percent,
                                           run::Labels_Thread_Deviation, run::Labels_Thread_XY}) {
                QCOMPARE(Row_Text(*ui::Table_By_Name(table), i),
                         To_QString(reference.Row_Caption(table, i)));
            }
            QCOMPARE(Row_Text(ui::Labels_Thread_Percent, i), QString("100%"));
            QVERIFY(Row_Text(ui::Labels_Thread_Time, i).startsWith("Время работы, с: "));
            QVERIFY(Row_Text(ui::Labels_Thread_Deviation, i).startsWith("Макс. погр.: 0.000"));
            QVERIFY(Row_Text(ui::Labels_Thread_XY, i).startsWith("X1: "));
        }
        for (const cLabel_Heading& label : Overall_Labels) {
            QCOMPARE(form.Label_By_Name(label.Name)->text(),
                     To_QString(reference.Caption(label.Name)));
        }
        // The overall worst case is the worst row's.
        bool found = false;
        for (unsigned i = 0; i < rows; ++i) {
            found = found || Row_Text(ui::Labels_Thread_Deviation, i) ==
                                 "Макс. погр.: " + form.Label_Deviation_Max->text();
        }
        QVERIFY(found);
        // Every partition that covers the axis once finds the same worst deviation.
        static QString first_result;
        if (first_result.isEmpty()) {
            first_result = form.Label_Deviation_Max->text();
        }
        QCOMPARE(form.Label_Deviation_Max->text(), first_result);

        QCOMPARE(form.Label_Time_Count->text(), QString("2"));
        QVERIFY(Whole_Number.match(form.Label_Time_Last->text()).hasMatch());
        QVERIFY(Whole_Number.match(form.Label_Time_Min->text()).hasMatch());
        QVERIFY(form.Label_Time_Min->text().toInt() <= form.Label_Time_Max->text().toInt());
        QCOMPARE(form.Label_Time_Max->size(), form.Label_Time_Max->sizeHint());
    }

    void Cancel_During_Run()
    {
        QObject scope; // owns the test's timers
        cWindow window(3);
        TForm_Main& form = window.Form;
        form.RadioButton_Intersections->setChecked(true);
        form.Edit_Time_Count->setText("3");
        After(scope, 150, [&] { QTest::mouseClick(form.Button_Cancel, Qt::LeftButton); });
        QTest::mouseClick(form.Button_Start, Qt::LeftButton);

        QCOMPARE(form.Label_Time_Count->text(), QString("1")); // no second run
        QVERIFY(All_Slots_Empty(form.Session()));
        for (unsigned i = 0; i < form.Session().Thread_Count; ++i) {
            QCOMPARE(form.Display().Row_Colour(i), clBlack);
            QVERIFY(Row_Text(ui::Labels_Thread_Percent, i) != "100%");
            QVERIFY(Row_Text(ui::Labels_Thread_Time, i).startsWith("Время работы, с: "));
            QVERIFY(Row_Text(ui::Labels_Thread_XY, i).startsWith("X1(1): "));
        }
        QVERIFY(form.Label_Deviation_Max->text() != "----");
        QCOMPARE(form.Label_X1_Deviation_Max->text(), QString("0"));
    }

    // A Start during a run is refused at once with a box that nothing waits for: the running
    // run keeps its rows, its monitoring and its timing while the box is open, and may end with
    // the box still open.
    void Second_Start_During_Run()
    {
        QObject scope; // owns the test's timers
        cWindow window(3);
        TForm_Main& form = window.Form;
        cBox_Watcher watcher(false);
        form.RadioButton_Intersections->setChecked(true);
        form.Edit_Time_Count->setText("1");
        QString range_after_refusal;
        bool open_after_refusal = false;
        bool polled_while_open = false;
        After(scope, 100, [&] {
            QTest::mouseClick(form.Button_Start, Qt::LeftButton); // refused, with its box
            range_after_refusal = Row_Text(ui::Labels_Thread_Begin_End_Discrete, 0);
            open_after_refusal = cBox_Watcher::Visible_Boxes().size() == 1;
        });
        After(scope, 200, [&] {
            polled_while_open = !cBox_Watcher::Visible_Boxes().empty() &&
                                Row_Text(ui::Labels_Thread_Percent, 0).contains("% (");
            QTest::mouseClick(form.Button_Cancel, Qt::LeftButton);
        });
        QTest::mouseClick(form.Button_Start, Qt::LeftButton);

        QVERIFY(open_after_refusal);
        QVERIFY(polled_while_open);
        QTRY_COMPARE(watcher.Seen.size(), size_t(1));
        QCOMPARE(watcher.Seen[0].Text, QString("Отмена старта. Ещё есть незавершённые потоки."));
        QCOMPARE(watcher.Seen[0].Caption, QString("Ну вот неймётся понажимать, да?"));
        QCOMPARE(watcher.Seen[0].Icon, QMessageBox::NoIcon);
        QCOMPARE(watcher.Seen[0].Buttons, 1);
        // The run ended with the box still open, every row whole, its time not the box's.
        const std::vector<QMessageBox*> open = cBox_Watcher::Visible_Boxes();
        QCOMPARE(open.size(), size_t(1));
        QCOMPARE(range_after_refusal, QString("For: 0-->64800000 с шагом 2160000"));
        QCOMPARE(Row_Text(ui::Labels_Thread_Begin_End_Discrete, 0), range_after_refusal);
        QVERIFY(Row_Text(ui::Labels_Thread_Part_Size, 0).startsWith("Числовая нагрузка"));
        QCOMPARE(form.Display().Row_Colour(0), clBlack);
        QCOMPARE(form.Label_Time_Count->text(), QString("1"));
        QVERIFY(All_Slots_Empty(form.Session()));
        cBox_Watcher::Click_Ok(open[0]);
        QTRY_VERIFY(cBox_Watcher::Visible_Boxes().empty());
    }

    void Context_Menu_Key_Cancels()
    {
        QObject scope; // owns the test's timers
        cWindow window(2);
        TForm_Main& form = window.Form;
        form.RadioButton_Intersections->setChecked(true);
        form.Edit_Time_Count->setText("2");
        After(scope, 100, [&] { QTest::keyPress(&form, Qt::Key_Menu); });
        QTest::mouseClick(form.Button_Start, Qt::LeftButton);
        QTest::keyRelease(&form, Qt::Key_Menu);
        QCOMPARE(form.Label_Time_Count->text(), QString("1"));
        QVERIFY(Row_Text(ui::Labels_Thread_Percent, 0) != "100%");
    }

    // In the edit box the key would also open the edit's context menu; during a run it only
    // cancels. Between runs it opens the menu as usual.
    void Context_Menu_Key_Opens_No_Menu_During_A_Run()
    {
        QObject scope; // owns the test's timers
        cWindow window(2);
        TForm_Main& form = window.Form;
        form.RadioButton_Intersections->setChecked(true);
        form.Edit_Time_Count->setFocus();
        // What the window system sends for the key: the press, then a keyboard context menu.
        const auto press_menu_key = [&form] {
            QTest::keyPress(form.windowHandle(), Qt::Key_Menu);
            QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(5, 5),
                                   form.Edit_Time_Count->mapToGlobal(QPoint(5, 5)));
            QCoreApplication::sendEvent(form.Edit_Time_Count, &menu);
        };
        bool menu_during_run = true;
        After(scope, 100, [&] {
            press_menu_key();
            QCoreApplication::processEvents();
            menu_during_run = QApplication::activePopupWidget() != nullptr;
        });
        QTest::mouseClick(form.Button_Start, Qt::LeftButton);
        QTest::keyRelease(form.windowHandle(), Qt::Key_Menu);
        QVERIFY(!menu_during_run);
        QCOMPARE(form.Session().Cancel_Flag.load(), uint8_t(1));
        QVERIFY(Row_Text(ui::Labels_Thread_Percent, 0) != "100%");

        press_menu_key();
        QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
        QApplication::activePopupWidget()->close();
        QTest::keyRelease(form.windowHandle(), Qt::Key_Menu);
    }

    void Lost_Key_Release_Does_Not_Cancel()
    {
        cWindow window(2);
        TForm_Main& form = window.Form;
        // Pressed in the window, released while another application had the focus.
        QTest::keyPress(&form, Qt::Key_Menu);
        QVERIFY(form.Context_Menu_Key_Down());
        QApplicationStateChangeEvent away(Qt::ApplicationInactive);
        QCoreApplication::sendEvent(qApp, &away);
        QVERIFY(!form.Context_Menu_Key_Down());

        form.RadioButton_Lines->setChecked(true);
        QTest::mouseClick(form.Button_Start, Qt::LeftButton);
        QCOMPARE(form.Label_Time_Count->text(), QString("1"));
        QCOMPARE(Row_Text(ui::Labels_Thread_Percent, 0), QString("100%"));
    }

    void Close_While_A_Second_Start_Is_Refused()
    {
        QObject scope; // owns the test's timers
        cWindow window(3);
        TForm_Main& form = window.Form;
        form.RadioButton_Intersections->setChecked(true);
        form.Edit_Time_Count->setText("1000");
        // The window is closed while the refusal box of the inner series is open: the close is
        // held until that box is closed, then ends the run as a close during a run does. The
        // inner series ends at its refusal: one box, not 1000.
        int refusals = 0;
        bool held = false;
        QTimer answer;
        connect(&answer, &QTimer::timeout, [&] {
            for (QMessageBox* box : cBox_Watcher::Visible_Boxes()) {
                if (++refusals == 1) {
                    held = !form.close() && form.isVisible() && !All_Slots_Empty(form.Session());
                }
                cBox_Watcher::Click_Ok(box);
            }
        });
        answer.start(10);
        bool needed_cancel = false;
        After(scope, 100, [&] { QTest::mouseClick(form.Button_Start, Qt::LeftButton); });
        After(scope, 3000, [&] {
            needed_cancel = form.isVisible() && !All_Slots_Empty(form.Session());
            QTest::mouseClick(form.Button_Cancel, Qt::LeftButton);
        });
        QTest::mouseClick(form.Button_Start, Qt::LeftButton);

        QCOMPARE(refusals, 1);
        QVERIFY(held);
        QVERIFY(!needed_cancel);
        QCOMPARE(form.Label_Time_Count->text(), QString("1"));
        QTRY_VERIFY(!form.isVisible());
        QVERIFY(ui::GroupBox_Track_Threads == nullptr);
    }

    // With «Анализ» an intersections run measures its sample of a million pairs after its
    // sweep; meanwhile the window goes on with its events: timers fire and Cancel, or a close,
    // ends the run at once, without its sample.
    void Sample_Leaves_The_Window_Responsive_data()
    {
        QTest::addColumn<bool>("close");
        QTest::newRow("cancel") << false;
        QTest::newRow("close") << true;
    }

    void Sample_Leaves_The_Window_Responsive()
    {
        QFETCH(bool, close);
        QObject scope; // owns the test's timers
        auto window = std::make_unique<cWindow>(3);
        TForm_Main& form = window->Form;
        form.Question_Controls.Edit_Grid_Values->setText("6");
        form.Question_Controls.Edit_Grid_Step->setText("21600000");
        form.CheckBox_Analysis->setChecked(true);
        form.RadioButton_Intersections->setChecked(true);
        form.Edit_Time_Count->setText("2");

        int ticks_while_sampling = 0;
        bool close_refused = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] {
            if (ui::Label_Time_Left == nullptr ||
                !ui::Label_Time_Left->text().startsWith(QString("Выборка: "))) {
                return;
            }
            // Every row has ended: only the sample is left.
            for (unsigned i = 0; i < form.Session().Thread_Count; ++i) {
                QCOMPARE(Row_Text(ui::Labels_Thread_Percent, i), QString("100%"));
            }
            if (++ticks_while_sampling == 5) {
                if (close) {
                    close_refused = !form.close();
                } else {
                    QTest::mouseClick(form.Button_Cancel, Qt::LeftButton);
                }
            }
        });
        watch.start(10);
        QTest::mouseClick(form.Button_Start, Qt::LeftButton); // returns when the series is over
        watch.stop();

        QVERIFY(ticks_while_sampling >= 5);
        QVERIFY(All_Slots_Empty(form.Session()));
        QCOMPARE(form.Label_Time_Count->text(), QString("1")); // the series ended with the run
        const cRun_Details& details = form.Session().Last_Run_Details;
        QVERIFY(details.Analysis.has_value());
        QVERIFY(!details.Analysis->Sample.has_value());
        QVERIFY(details.Analysis->Tail.has_value());
        if (close) {
            QVERIFY(close_refused);
            QTRY_VERIFY(!form.isVisible());
            QVERIFY(ui::Label_Time_Left == nullptr);
        } else {
            QCOMPARE(ui::Label_Time_Left->text(), QString());
            QVERIFY(form.Details_Window() != nullptr && form.Details_Window()->isVisible());
        }
    }

    void Close_During_Run()
    {
        auto window = std::make_unique<cWindow>(3);
        TForm_Main& form = window->Form;
        cBox_Watcher watcher(false);
        std::atomic<unsigned> tones{0};
        platform::cServices counting = platform::Services();
        counting.Beep = [&](unsigned, unsigned) { ++tones; };
        const platform::cScoped_Services counted(counting);
        form.RadioButton_Intersections->setChecked(true);
        form.Edit_Time_Count->setText("3");

        std::unique_ptr<cWorker_Box> before_close;
        std::unique_ptr<cWorker_Box> after_close;
        bool close_refused = false;
        bool panel_alive_at_close = false;
        bool answered_at_once = false;
        int boxes_open_at_close = 0;
        cSteps steps({
            {[&] { return !All_Slots_Empty(form.Session()); },
             [&] { before_close = std::make_unique<cWorker_Box>("open at the close", "c"); }},
            // Once the watcher has recorded the box, so that the check below sees only later ones.
            {[&] { return watcher.Seen.size() == 1; },
             [&] {
                 boxes_open_at_close = int(cBox_Watcher::Visible_Boxes().size());
                 close_refused = !form.close();
                 panel_alive_at_close = ui::GroupBox_Track_Threads != nullptr;
                 // A box a worker raises now is answered without the interface thread's help.
                 after_close = std::make_unique<cWorker_Box>("raised after the close", "c");
                 QDeadlineTimer deadline(5000);
                 while (!after_close->Returned && !deadline.hasExpired()) {
                     std::this_thread::yield();
                 }
                 answered_at_once = after_close->Returned;
                 // A Start after the close began starts nothing and shows nothing.
                 QTest::mouseClick(form.Button_Start, Qt::LeftButton);
             }},
        });
        QTest::mouseClick(form.Button_Start, Qt::LeftButton);

        QCOMPARE(boxes_open_at_close, 1);
        QVERIFY(close_refused);
        QVERIFY(panel_alive_at_close);
        // The box's own thread records its return after the answer: on a busy machine a little
        // after the run's end.
        QVERIFY(before_close != nullptr);
        QTRY_VERIFY(before_close->Returned);
        QVERIFY(answered_at_once);
        QVERIFY(!steps.Late());
        QTest::qWait(50);
        QCOMPARE(watcher.Seen.size(), size_t(1)); // only the box raised before the close
        QVERIFY(All_Slots_Empty(form.Session()));
        QCOMPARE(form.Label_Time_Count->text(), QString("1"));
        // The close cut the run's tone: the window goes as soon as the run has ended.
        QCOMPARE(tones.load(), 0u);
        for (unsigned i = 0; i < form.Session().Thread_Count; ++i) {
            QCOMPARE(form.Display().Row_Colour(i), clBlack);
        }
        // The window closes once the Start handler has returned.
        QTRY_VERIFY(!form.isVisible());
        QVERIFY(ui::GroupBox_Track_Threads == nullptr);
        QVERIFY(ui::Labels_Thread_Percent[0] == nullptr);
        before_close.reset();
        after_close.reset();
    }
};

QTEST_MAIN(cRun_Window_Test)
#include "run_window_test.moc"
