// The question's controls: where they stand, what they read, what a bad question does when Start
// is pressed, and a run of another question through the window.

#include "run/caption_store.h"
#include "run/question_check.h"
#include "search/shared_state.h"
#include "support/window_fixture.h"
#include "ui/application.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <memory>
#include <optional>

using namespace search;
using namespace run;
using namespace ui;

// Each test function sets the question's controls, most of them press Start, and then the
// captions, colours and positions are read back. Two kinds of reference serve: texts written out
// in the data rows, and a run of the same question without a window.
class cQuestion_Controls_Test : public QObject {
    Q_OBJECT

private slots:
    // The fonts the program runs with: the captions' widths are the window's own.
    void initTestCase() { Install_Fonts(); }

    // Runs before every data row too, not just once for each function, so no row sees the controls
    // or captions the row before it left. The argument 4 gives three worker threads, a number that
    // Tables_Beyond_The_Memory expects in its message.
    void init()
    {
        Window = std::make_unique<cWindow>(4);
        QVERIFY(QTest::qWaitForWindowExposed(&Window->Form));
    }
    void cleanup() { Window.reset(); }

    // The texts are also the start values of the controls: 60 values with a step of 2160000 make
    // the default question that Over_Tolerance_Is_Red returns to.
    void Controls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("class_name");
        QTest::addColumn<QString>("text");
        QTest::newRow("Label_Precision") << "Label_Precision"
                                         << "QLabel"
                                         << "Точность:";
        QTest::newRow("ComboBox_Precision") << "ComboBox_Precision"
                                            << "QComboBox"
                                            << "64 бит";
        QTest::newRow("Label_Grid_Values") << "Label_Grid_Values"
                                           << "QLabel"
                                           << "Значений по оси:";
        QTest::newRow("Edit_Grid_Values") << "Edit_Grid_Values"
                                          << "QLineEdit"
                                          << "60";
        QTest::newRow("Label_Grid_Step") << "Label_Grid_Step"
                                         << "QLabel"
                                         << "Шаг сетки:";
        QTest::newRow("Edit_Grid_Step") << "Edit_Grid_Step"
                                        << "QLineEdit"
                                        << "2160000";
    }

    void Controls()
    {
        QFETCH(QString, name);
        QFETCH(QString, class_name);
        QFETCH(QString, text);
        auto* control = Window->Form.findChild<QWidget*>(name);
        QVERIFY(control != nullptr);
        // All controls sit directly in the client area. Strip_Layout depends on it: positions can
        // be compared without conversion only between children of the same parent.
        QCOMPARE(control->parentWidget(), Window->Form.Client_Area());
        // Compares the exact class, so a subclass with its own Q_OBJECT would fail here even
        // though findChild accepts it.
        QCOMPARE(QString(control->metaObject()->className()), class_name);
        QCOMPARE(Text_Of(control), text);
        // The form's own font, 8 points (11 pixels), not the controls' 12-point bold one.
        QCOMPARE(control->font().family(), QString("MS Sans Serif"));
        QCOMPARE(control->font().pixelSize(), 11);
        QVERIFY(!control->font().bold());
        // Only labels must show their whole text; a line edit scrolls, and the combo boxes have
        // width checks of their own in Precision_Choices and Measure_Control.
        if (qobject_cast<QLabel*>(control) != nullptr) {
            QVERIFY(control->width() >= control->fontMetrics().horizontalAdvance(text));
        }
    }

    // The order matters beyond the looks: other tests choose the precision by index, 0 for 64 bits
    // and 1 for 53.
    void Precision_Choices()
    {
        QComboBox* combo = Window->Form.Question_Controls.ComboBox_Precision;
        QCOMPARE(combo->count(), 2);
        QCOMPARE(combo->itemText(0), QString("64 бит"));
        QCOMPARE(combo->itemText(1), QString("53 бит"));
        QCOMPARE(combo->currentIndex(), 0);
        for (int i = 0; i < combo->count(); ++i) {
            // A lower bound for each item's bare text; the frame and the arrow are not counted in.
            QVERIFY(combo->width() >= combo->fontMetrics().horizontalAdvance(combo->itemText(i)));
        }
    }

    // In the free strip left of RadioButton_Lines, left to right, clear of every other control
    // and of «Анализ» at the strip's right end.
    void Strip_Layout()
    {
        const ui::cQuestion_Controls& q = Window->Form.Question_Controls;
        const std::vector<QWidget*> strip = {
            q.Label_Precision, q.ComboBox_Precision, q.Label_Grid_Values, q.Edit_Grid_Values,
            q.Label_Grid_Step, q.Edit_Grid_Step,     q.Label_Measure,     q.ComboBox_Measure};
        // The right edge of the last control passed. Starting at 7, it demands that the first
        // control begin at x = 8 or later.
        int right = 7;
        for (QWidget* control : strip) {
            const QRect bounds = control->geometry();
            // QRect::right() is the last column inside the rectangle, so neighbours may touch but
            // not overlap: a control at x = 8 with a width of 10 ends at 17, and the next may
            // start at 18.
            QVERIFY2(bounds.left() > right, qPrintable(control->objectName()));
            QVERIFY(bounds.top() >= 84);
            QVERIFY(bounds.bottom() < 110);
            right = bounds.right();
        }
        QVERIFY2(right < Window->Form.CheckBox_Analysis->x(), "clear of «Анализ» at the end");
        QVERIFY(right < Window->Form.RadioButton_Lines->x());
        for (QObject* child : Window->Form.Client_Area()->children()) {
            auto* other = qobject_cast<QWidget*>(child);
            // Children that are not widgets give null and are passed over, and so are the strip's
            // own controls, already compared with each other above. Siblings are compared by
            // geometry whether or not they are visible.
            if (other == nullptr || std::find(strip.begin(), strip.end(), other) != strip.end()) {
                continue;
            }
            for (QWidget* control : strip) {
                QVERIFY2(!control->geometry().intersects(other->geometry()),
                         qPrintable(control->objectName() + " / " + other->objectName()));
            }
        }
    }

    // «Мера:» offers the three measures, enabled only with the intersections mode; disabled it
    // shows the deviation and the question asks for it, whatever was chosen before.
    void Measure_Control()
    {
        TForm_Main& form = Window->Form;
        const ui::cQuestion_Controls& q = form.Question_Controls;
        QCOMPARE(q.Label_Measure->text(), QString("Мера:"));
        QComboBox* combo = q.ComboBox_Measure;
        QCOMPARE(combo->count(), 3);
        QCOMPARE(combo->itemText(0), QString("Расхождение формул"));
        QCOMPARE(combo->itemText(1), QString("Погрешность формулы 1"));
        QCOMPARE(combo->itemText(2), QString("Погрешность формулы 2"));
        for (int i = 0; i < combo->count(); ++i) {
            QVERIFY(combo->width() >= combo->fontMetrics().horizontalAdvance(combo->itemText(i)));
        }
        QVERIFY(!combo->isEnabled()); // no mode chosen at start
        form.RadioButton_Intersections->setChecked(true);
        QVERIFY(combo->isEnabled());
        // A choice other than the first, made so that the switch to lines below has something to
        // reset.
        combo->setCurrentIndex(1);
        QCOMPARE(ui::Read_Question_Controls(q).Measure, cMeasure::Error_1);
        form.RadioButton_Lines->setChecked(true);
        QVERIFY(!combo->isEnabled());
        // Turning the box off also puts it back to index 0, so coming back to the intersections
        // mode finds the deviation chosen and not the formula picked earlier.
        QCOMPARE(combo->currentIndex(), 0);
        QCOMPARE(ui::Read_Question_Controls(q).Measure, cMeasure::Deviation);
        form.RadioButton_Intersections->setChecked(true);
        QCOMPARE(ui::Read_Question_Controls(q).Measure, cMeasure::Deviation);
    }

    // The upper limit of the step depends on the number of values: 2147483648 / 60 gives 35791394
    // and 2147483648 / 50 gives 42949672, both rounded down. In the row "past 2^31" the product is
    // 50 × 50000000 = 2500000000, which is over the limit. Each message quotes the text as typed,
    // even when it is empty.
    void Bad_Question_data()
    {
        QTest::addColumn<QString>("values");
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("runs");
        QTest::addColumn<QString>("message");
        QTest::newRow("one value") << "1"
                                   << "2160000"
                                   << "1"
                                   << "Значений по оси: «1» — нужно целое число от 2 до 100";
        QTest::newRow("no number") << "abc"
                                   << "2160000"
                                   << "1"
                                   << "Значений по оси: «abc» — нужно целое число от 2 до 100";
        QTest::newRow("step 1") << "60"
                                << "1"
                                << "1"
                                << "Шаг сетки: «1» — нужно целое число от 2 до 35791394 (60 "
                                   "значений по оси × шаг — не больше 2147483648)";
        QTest::newRow("empty step") << "60"
                                    << ""
                                    << "1"
                                    << "Шаг сетки: «» — нужно целое число от 2 до 35791394 (60 "
                                       "значений по оси × шаг — не больше 2147483648)";
        QTest::newRow("past 2^31") << "50"
                                   << "50000000"
                                   << "1"
                                   << "Шаг сетки: «50000000» — нужно целое число от 2 до 42949672 "
                                      "(50 значений по оси × шаг — не больше 2147483648)";
        // The question is read before the number of runs.
        QTest::newRow("bad runs too") << "101"
                                      << "2160000"
                                      << "abc"
                                      << "Значений по оси: «101» — нужно целое число от 2 до 100";
    }

    // Start must answer a bad question with exactly one box and leave everything as it was. In the
    // last row the number of runs is bad as well, yet only the message about the grid may appear.
    void Bad_Question()
    {
        QFETCH(QString, values);
        QFETCH(QString, step);
        QFETCH(QString, runs);
        QFETCH(QString, message);
        TForm_Main& form = Window->Form;
        form.RadioButton_Lines->setChecked(true);
        form.Question_Controls.ComboBox_Precision->setCurrentIndex(1);
        form.Question_Controls.Edit_Grid_Values->setText(values);
        form.Question_Controls.Edit_Grid_Step->setText(step);
        form.Edit_Time_Count->setText(runs);
        {
            cBox_Watcher watcher;
            QTest::mouseClick(form.Button_Start, Qt::LeftButton);
            QCOMPARE(watcher.Seen.size(), size_t(1));
            QCOMPARE(watcher.Seen[0].Text, message);
            QCOMPARE(watcher.Seen[0].Buttons, 1);
        }
        // The captions still read as before any run and no slot is taken, so the refusal came
        // before the panel was touched or a worker started.
        QCOMPARE(form.Label_Deviation_Max->text(), QString("Макс. погрешность"));
        QCOMPARE(ui::Labels_Thread_Begin_End_Discrete[0]->text(), QString("-"));
        QVERIFY(All_Slots_Empty(form.Session()));
    }

    void Tables_Beyond_The_Memory()
    {
        platform::cServices small;
        // Claims that only 1000 bytes are available, so that even a small table is too much. The
        // service is replaced after init() has built the window, so Start has to ask for the
        // amount when it is pressed.
        small.Available_Memory = [] { return std::optional<uint64_t>(1000); };
        platform::cScoped_Services scope(std::move(small));
        TForm_Main& form = Window->Form;
        form.Intersection_Engine = cIntersection_Engine::Fast; // the reference one builds no tables
        form.RadioButton_Intersections->setChecked(true);
        form.Edit_Time_Count->setText("0"); // the check comes first; nothing would run anyway
        form.Question_Controls.Edit_Grid_Values->setText("100");
        // 100 × 1296000 = 129600000 stays below 2147483648, so the question itself is valid and
        // the refusal can only come from the memory check.
        form.Question_Controls.Edit_Grid_Step->setText("1296000");
        {
            cBox_Watcher watcher;
            QTest::mouseClick(form.Button_Start, Qt::LeftButton);
            QCOMPARE(watcher.Seen.size(), size_t(1));
            // The expected amount is worked out by the program's own functions, so the arguments
            // must match the form set up above: 64 bits, 100 values with a step of 1296000,
            // intersections, the fast engine and 3 threads. A change to one side needs the same
            // change on the other.
            const QString needed = To_QString(Bytes_Text(
                Run_Memory_Need({cPrecision::Extended_64, {100, 1296000}}, cMode::Intersections,
                                cIntersection_Engine::Fast, 3, false)
                    .Resident,
                " ГБ", " МБ"));
            // 1000 bytes are about a thousandth of a megabyte, yet the message is to say 0.1: a
            // small amount must not be shown as 0.
            QCOMPARE(watcher.Seen[0].Text,
                     "Сетке из 100 значений нужно около " + needed +
                         " памяти (потоков: 3), а этому процессу "
                         "доступно только 0.1 МБ: задайте меньше значений по оси");
        }
        QCOMPARE(form.Label_Deviation_Max->text(), QString("Макс. погрешность"));
        QVERIFY(All_Slots_Empty(form.Session()));
    }

    // Each colour is read back twice, as the number the display gives and from the label's
    // palette, because the two could drift apart. 0x123456 has three different bytes (red 0x12,
    // green 0x34, blue 0x56), so a mix-up of the channels would show.
    void Text_Colours()
    {
        cDisplay& display = Window->Form.Display();
        for (uint32_t colour : {clRed, clWindowText, 0x123456u}) {
            display.Set_Text_Colour(run::Label_Deviation_Max.Name, colour);
            QCOMPARE(display.Text_Colour(run::Label_Deviation_Max.Name), colour);
            QCOMPARE(Window->Form.Label_Deviation_Max->palette().color(QPalette::WindowText),
                     QColor::fromRgb(colour));
            // Row 2 is the last of this window's three workers.
            display.Set_Row_Text_Colour(run::Labels_Thread_Deviation, 2, colour);
            QCOMPARE(display.Row_Text_Colour(run::Labels_Thread_Deviation, 2), colour);
            QCOMPARE(ui::Labels_Thread_Deviation[2]->palette().color(QPalette::WindowText),
                     QColor::fromRgb(colour));
        }
    }

    // The question applies to the next Start: the panel's captions show its grid, and the rows
    // are those of the same run without a window.
    void Run_Of_Another_Question_data()
    {
        // Mode 0 is lines and 1 intersections; the two index columns go straight into the combo
        // boxes. The lines rows keep measure 0, since the measure box is held at its first item in
        // that mode. Three rows cover the default span, such as 8 × 16200000 = 129600000, while 9
        // × 1000003 = 9000027 ends elsewhere.
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("precision_index");
        QTest::addColumn<QString>("values");
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("measure_index");
        QTest::newRow("53-bit lines") << 0 << 1 << "10"
                                      << "12960000" << 0;
        QTest::newRow("64-bit lines, odd step") << 0 << 0 << "9"
                                                << "1000003" << 0;
        QTest::newRow("53-bit intersections") << 1 << 1 << "8"
                                              << "16200000" << 0;
        QTest::newRow("formula 2's true error") << 1 << 0 << "6"
                                                << "21600000" << 2;
    }

    void Run_Of_Another_Question()
    {
        QFETCH(int, mode);
        QFETCH(int, precision_index);
        QFETCH(QString, values);
        QFETCH(QString, step);
        QFETCH(int, measure_index);
        TForm_Main& form = Window->Form;
        (mode == 0 ? form.RadioButton_Lines : form.RadioButton_Intersections)->setChecked(true);
        form.Question_Controls.ComboBox_Precision->setCurrentIndex(precision_index);
        // Comes after the mode is set: the measure box is enabled only with intersections, and
        // choosing lines puts it back to its first item.
        form.Question_Controls.ComboBox_Measure->setCurrentIndex(measure_index);
        form.Question_Controls.Edit_Grid_Values->setText(values);
        form.Question_Controls.Edit_Grid_Step->setText(step);
        QTest::mouseClick(form.Button_Start, Qt::LeftButton); // returns when the run is over
        QVERIFY(All_Slots_Empty(form.Session()));

        // The same question built by hand from the row. The cast needs the items of the measure
        // box to stand in the order of cMeasure's values; moving an item or a value breaks this.
        const cQuestion asked{precision_index == 0 ? cPrecision::Extended_64
                                                   : cPrecision::Double_53,
                              {values.toUInt(), step.toUInt()},
                              static_cast<cMeasure>(measure_index)};
        // Checks that the form read the question as meant before the runs are compared; otherwise
        // a misread control would show up only as differing captions.
        QCOMPARE(form.Read_Request().Question, asked);
        cCaption_Store reference;
        // Takes the thread count of the window's session: the grid is shared out among the
        // threads, so with another count the rows would hold other parts and could not be compared
        // one by one.
        cSession session(form.Session().Thread_Count, 1000);
        cSeries_Request request;
        request.Mode = mode == 0 ? cMode::Lines : cMode::Intersections;
        request.Question = asked;
        request.Engine = form.Intersection_Engine;
        // The same search with its captions going to a store in memory instead of to labels. It
        // runs to its end here and must report success.
        QVERIFY(Run_Search(reference, session, request));
        for (unsigned i = 0; i < session.Thread_Count; ++i) {
            // Compared with the step typed in and not with the reference: if both runs ignored the
            // step in the same way, the comparisons below would still agree.
            QVERIFY(ui::Labels_Thread_Begin_End_Discrete[i]->text().endsWith(" с шагом " + step));
            for (std::string_view table :
                 {run::Labels_Thread_Begin_End_Discrete, run::Labels_Thread_Part_Size,
                  run::Labels_Thread_Deviation, run::Labels_Thread_XY}) {
                QCOMPARE(ui::Table_By_Name(table)->at(i)->text(),
                         To_QString(reference.Row_Caption(table, i)));
                QCOMPARE(form.Display().Row_Text_Colour(table, i),
                         reference.Row_Text_Colour(table, i));
            }
        }
        // The last thread must end at the grid's full length: 10 values with a step of 12960000
        // give "-->129600000 ". The space behind the number keeps a longer number with the same
        // beginning from matching. The product is taken in 64 bits.
        QVERIFY(ui::Labels_Thread_Begin_End_Discrete[session.Thread_Count - 1]->text().contains(
            "-->" + QString::number(values.toULongLong() * step.toULongLong()) + " "));
        QCOMPARE(form.Label_Deviation_Max->text(),
                 To_QString(reference.Caption(run::Label_Deviation_Max.Name)));
        QCOMPARE(form.Display().Text_Colour(run::Label_Deviation_Max.Name),
                 reference.Text_Colour(run::Label_Deviation_Max.Name));
    }

    // A run's long captions never reach into the next column of the panel: a column moves right
    // of the widest caption before it and the group box grows with it. Also where the condensed
    // face is missing and the wider sans stands in.
    void Long_Captions_Keep_The_Columns_Apart_data()
    {
        QTest::addColumn<int>("precision_index");
        QTest::addColumn<QString>("values");
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("face");
        QTest::addColumn<int>("moved"); // the column the long captions push right
        // The last value is an index into Panel_Columns. The long text stands in a column before
        // it and pushes this one, and each row brings its length about differently: by counts
        // after the deviations, by a large step, or by a wider typeface.
        QTest::newRow("53-bit deviations with their counts") << 1 << "60"
                                                             << "2160000"
                                                             << "MS Sans Serif" << 6;
        QTest::newRow("step of 35,791,394") << 0 << "60"
                                            << "35791394"
                                            << "MS Sans Serif" << 2;
        QTest::newRow("2 grid values, wider face") << 0 << "2"
                                                   << "2160000"
                                                   << "DejaVu Sans" << 2;
    }

    void Long_Captions_Keep_The_Columns_Apart()
    {
        QFETCH(int, precision_index);
        QFETCH(QString, values);
        QFETCH(QString, step);
        QFETCH(QString, face);
        QFETCH(int, moved);
        // The application's font is changed only while the window is being built and is put back
        // right after. No check stands in between, so a failure cannot leave the changed font to
        // later tests.
        const QFont program_font = QApplication::font();
        QFont font = program_font;
        font.setFamily(face);
        QApplication::setFont(font);
        // The old window goes first. The label tables in ui are global, and a plain assignment
        // would build the new window and only then tear down the old one.
        Window.reset();
        Window = std::make_unique<cWindow>(15); // 14 workers
        QApplication::setFont(program_font);
        TForm_Main& form = Window->Form;
        form.RadioButton_Lines->setChecked(true);
        form.Question_Controls.ComboBox_Precision->setCurrentIndex(precision_index);
        form.Question_Controls.Edit_Grid_Values->setText(values);
        form.Question_Controls.Edit_Grid_Step->setText(step);
        QTest::mouseClick(form.Button_Start, Qt::LeftButton);
        QVERIFY(All_Slots_Empty(form.Session()));
        const cColumn_Look& pushed = Panel_Columns[moved];
        // Strictly to the right of its starting place: this makes sure the captions were long
        // enough to push the column, without which the check for overlaps would prove little.
        QVERIFY((*pushed.Table)[0]->x() > pushed.Left);
        QCOMPARE(Panel_Columns_Fault(form.Session()), QString());
        // The next run resets every row to "-": no column moves back left.
        form.Question_Controls.ComboBox_Precision->setCurrentIndex(0);
        form.Question_Controls.Edit_Grid_Values->setText("8");
        form.Question_Controls.Edit_Grid_Step->setText("2160000");
        // Noted before the second run, whose 8 values and 64 bits give shorter captions. The
        // column may stay or move further right but not return.
        const int left = (*pushed.Table)[0]->x();
        QTest::mouseClick(form.Button_Start, Qt::LeftButton);
        QVERIFY((*pushed.Table)[0]->x() >= left);
        QCOMPARE(Panel_Columns_Fault(form.Session()), QString());
    }

    // Where the rows count their checks over the tolerance (lines, and intersections with
    // «Анализ», of a question other than the default one), the overall deviation shows the run's
    // total the same way; where no count is exact, neither shows one.
    void Overall_Count_Over_The_Tolerance_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("analysis");
        QTest::addColumn<bool>("counted");
        QTest::newRow("53-bit lines") << 0 << false << true;
        QTest::newRow("53-bit intersections with «Анализ»") << 1 << true << true;
        QTest::newRow("53-bit intersections") << 1 << false << false;
    }

    // Adds up the counts of the rows and finds their worst deviation, then expects the overall
    // label to show exactly these two. The third case turns the counts off, and then the label
    // holds the bare number.
    void Overall_Count_Over_The_Tolerance()
    {
        QFETCH(int, mode);
        QFETCH(bool, analysis);
        QFETCH(bool, counted);
        TForm_Main& form = Window->Form;
        form.Intersection_Engine = cIntersection_Engine::Fast;
        (mode == 0 ? form.RadioButton_Lines : form.RadioButton_Intersections)->setChecked(true);
        form.CheckBox_Analysis->setChecked(analysis);
        form.Question_Controls.ComboBox_Precision->setCurrentIndex(1);
        form.Question_Controls.Edit_Grid_Values->setText("8");
        form.Question_Controls.Edit_Grid_Step->setText("16200000");
        QTest::mouseClick(form.Button_Start, Qt::LeftButton);

        // Group 1 is the deviation and group 2 the optional count. "Макс. погр.: 0.5 (сверх
        // допуска: 12)" gives "0.5" and "12". The anchors refuse any other text around them.
        const QRegularExpression caption(
            "^Макс\\. погр\\.: (\\S+)(?: \\(сверх допуска: (\\d+)\\))?$");
        uint64_t total = 0;
        QString worst;
        for (unsigned i = 0; i < form.Session().Thread_Count; ++i) {
            const cLabel& row = *ui::Labels_Thread_Deviation[i];
            const QRegularExpressionMatch match = caption.match(row.text());
            QVERIFY2(match.hasMatch(), qPrintable(row.text()));
            const bool red = row.palette().color(QPalette::WindowText) == QColor::fromRgb(clRed);
            // A count stands exactly in the rows over the tolerance, and only in the cases that
            // count. In the third case a red row without a count is therefore right.
            QCOMPARE(match.hasCaptured(2), red && counted);
            // A row without a count gives an empty capture, which converts to 0 and leaves the sum
            // as it is.
            total += match.captured(2).toULongLong();
            // Compared as numbers but kept as text, so the overall label can be matched character
            // by character with no second formatting. On a tie the earlier row stays.
            if (worst.isEmpty() || match.captured(1).toDouble() > worst.toDouble()) {
                worst = match.captured(1);
            }
        }
        if (counted) {
            // Without a single check over the tolerance the sums would agree at 0 and show
            // nothing.
            QVERIFY(total > 0);
            QCOMPARE(form.Label_Deviation_Max->text(),
                     worst + " (сверх допуска: " + QString::number(total) + ")");
        } else {
            QCOMPARE(form.Label_Deviation_Max->text(), worst);
        }
        // Holds in all three cases, so each of them has to go over the tolerance, counted or not.
        QCOMPARE(form.Label_Deviation_Max->palette().color(QPalette::WindowText),
                 QColor::fromRgb(clRed));
    }

    // 53-bit lines on this grid go over the tolerance: no box opens, the rows over it and then
    // the overall deviation turn red; the next run of the default question clears the red.
    void Over_Tolerance_Is_Red()
    {
        TForm_Main& form = Window->Form;
        form.RadioButton_Lines->setChecked(true);
        form.Question_Controls.ComboBox_Precision->setCurrentIndex(1);
        form.Question_Controls.Edit_Grid_Values->setText("8");
        form.Question_Controls.Edit_Grid_Step->setText("16200000");
        const QColor red = QColor::fromRgb(clRed);
        {
            // Here the watcher is to see nothing: a box opened during the run would appear in
            // Seen.
            cBox_Watcher watcher;
            QTest::mouseClick(form.Button_Start, Qt::LeftButton);
            QVERIFY(watcher.Seen.empty());
        }
        unsigned red_rows = 0;
        for (unsigned i = 0; i < form.Session().Thread_Count; ++i) {
            const cLabel* deviation = ui::Labels_Thread_Deviation[i];
            const bool is_red = deviation->palette().color(QPalette::WindowText) == red;
            // Ties the colour to the text in both directions: a red row must have a count, and a
            // row with a count must be red.
            QCOMPARE(deviation->text().contains(" (сверх допуска: "), is_red);
            red_rows += is_red ? 1 : 0;
        }
        QVERIFY(red_rows > 0);
        QCOMPARE(form.Label_Deviation_Max->palette().color(QPalette::WindowText), red);

        // Puts back the default values of the three controls; the measure was not touched. The
        // comparison with Default_Question after the run confirms it, so a control added to the
        // question later would be noticed here.
        form.Question_Controls.ComboBox_Precision->setCurrentIndex(0);
        form.Question_Controls.Edit_Grid_Values->setText("60");
        form.Question_Controls.Edit_Grid_Step->setText("2160000");
        QTest::mouseClick(form.Button_Start, Qt::LeftButton);
        QCOMPARE(form.Read_Request().Question, Default_Question);
        QVERIFY(form.Label_Deviation_Max->palette().color(QPalette::WindowText) != red);
        for (unsigned i = 0; i < form.Session().Thread_Count; ++i) {
            QVERIFY(ui::Labels_Thread_Deviation[i]->palette().color(QPalette::WindowText) != red);
            // The count must go along with the colour, so the row is searched for the first word
            // of its wording.
            QVERIFY(!ui::Labels_Thread_Deviation[i]->text().contains("сверх"));
        }
    }

private:
    // Built anew by init() for each data row; Long_Captions_Keep_The_Columns_Apart replaces it
    // with a larger one, which cleanup() then destroys in the same way.
    std::unique_ptr<cWindow> Window;
};

QTEST_MAIN(cQuestion_Controls_Test)
#include "question_controls_test.moc"
