// The question's controls: where they stand, what they read, what a bad question does when Start
// is pressed, and a run of another question through the window.

#include "run/caption_store.h"
#include "run/question_check.h"
#include "search/shared_state.h"
#include "ui/application.h"
#include "window_fixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <memory>
#include <optional>

namespace {

QString Text_Of(const QWidget* widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        return label->text();
    }
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
        return edit->text();
    }
    if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
        return combo->currentText();
    }
    return {};
}

} // namespace

class cQuestion_Controls_Test : public QObject {
    Q_OBJECT

private slots:
    // The window's own fonts, which the strip is laid out for.
    void initTestCase() { Install_Fonts(); }
    void init()
    {
        Engine = Intersection_Engine;
        Window = std::make_unique<cWindow>(4);
        QVERIFY(QTest::qWaitForWindowExposed(&Window->Form));
    }
    void cleanup()
    {
        Window.reset();
        Question = Default_Question;
        Intersection_Engine = Engine;
    }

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
        QCOMPARE(control->parentWidget(), Window->Form.Client_Area());
        QCOMPARE(QString(control->metaObject()->className()), class_name);
        QCOMPARE(Text_Of(control), text);
        // The form's own font, 8 points (11 pixels), not the controls' 12-point bold one.
        QCOMPARE(control->font().family(), QString("MS Sans Serif"));
        QCOMPARE(control->font().pixelSize(), 11);
        QVERIFY(!control->font().bold());
        if (qobject_cast<QLabel*>(control) != nullptr) {
            QVERIFY(control->width() >= control->fontMetrics().horizontalAdvance(text));
        }
    }

    void Precision_Choices()
    {
        QComboBox* combo = Window->Form.Question_Controls.ComboBox_Precision;
        QCOMPARE(combo->count(), 2);
        QCOMPARE(combo->itemText(0), QString("64 бит"));
        QCOMPARE(combo->itemText(1), QString("53 бит"));
        QCOMPARE(combo->currentIndex(), 0);
        for (int i = 0; i < combo->count(); ++i) {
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
        int right = 7;
        for (QWidget* control : strip) {
            const QRect bounds = control->geometry();
            QVERIFY2(bounds.left() > right, qPrintable(control->objectName()));
            QVERIFY(bounds.top() >= 84);
            QVERIFY(bounds.bottom() < 110);
            right = bounds.right();
        }
        QVERIFY2(right < Window->Form.CheckBox_Analysis->x(), "clear of «Анализ» at the end");
        QVERIFY(right < Window->Form.RadioButton_Lines->x());
        for (QObject* child : Window->Form.Client_Area()->children()) {
            auto* other = qobject_cast<QWidget*>(child);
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
        combo->setCurrentIndex(1);
        QCOMPARE(ui::Read_Question_Controls(q).Measure, cMeasure::Error_1);
        form.RadioButton_Lines->setChecked(true);
        QVERIFY(!combo->isEnabled());
        QCOMPARE(combo->currentIndex(), 0);
        QCOMPARE(ui::Read_Question_Controls(q).Measure, cMeasure::Deviation);
        form.RadioButton_Intersections->setChecked(true);
        QCOMPARE(ui::Read_Question_Controls(q).Measure, cMeasure::Deviation);
    }

    void Bad_Question_data()
    {
        QTest::addColumn<QString>("values");
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("runs");
        QTest::addColumn<QString>("named");
        QTest::newRow("one value") << "1"
                                   << "2160000"
                                   << "1"
                                   << "Значений по оси: '1'";
        QTest::newRow("no number") << "abc"
                                   << "2160000"
                                   << "1"
                                   << "Значений по оси: 'abc'";
        QTest::newRow("step 1") << "60"
                                << "1"
                                << "1"
                                << "Шаг сетки: '1'";
        QTest::newRow("empty step") << "60"
                                    << ""
                                    << "1"
                                    << "Шаг сетки: ''";
        QTest::newRow("past 2^31") << "50"
                                   << "50000000"
                                   << "1"
                                   << "Шаг сетки: '50000000'";
        // The question is read before the number of runs.
        QTest::newRow("bad runs too") << "101"
                                      << "2160000"
                                      << "abc"
                                      << "Значений по оси: '101'";
    }

    void Bad_Question()
    {
        QFETCH(QString, values);
        QFETCH(QString, step);
        QFETCH(QString, runs);
        QFETCH(QString, named);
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
            QVERIFY2(watcher.Seen[0].Text.startsWith(named), qPrintable(watcher.Seen[0].Text));
            QCOMPARE(watcher.Seen[0].Buttons, 1);
        }
        QCOMPARE(form.Label_Deviation_Max->text(), QString("Макс. погрешность"));
        QCOMPARE(ui::Labels_Thread_Begin_End_Discrete[0]->text(), QString("-"));
        QVERIFY(All_Slots_Empty());
        QCOMPARE(Question, Default_Question);
    }

    void Tables_Beyond_The_Memory()
    {
        platform::cServices small;
        small.Available_Memory = [] { return std::optional<uint64_t>(1000); };
        platform::cScoped_Services scope(std::move(small));
        Intersection_Engine = cIntersection_Engine::Fast; // the reference engine builds no tables
        TForm_Main& form = Window->Form;
        form.RadioButton_Intersections->setChecked(true);
        form.Edit_Time_Count->setText("0"); // the check comes first; nothing would run anyway
        form.Question_Controls.Edit_Grid_Values->setText("100");
        form.Question_Controls.Edit_Grid_Step->setText("1296000");
        {
            cBox_Watcher watcher;
            QTest::mouseClick(form.Button_Start, Qt::LeftButton);
            QCOMPARE(watcher.Seen.size(), size_t(1));
            const QString needed = To_QString(Bytes_Text(Fast_Tables_Bytes({100, 1296000}, 3)));
            QVERIFY2(watcher.Seen[0].Text.startsWith("a grid of 100 values needs about " + needed),
                     qPrintable(watcher.Seen[0].Text));
            QVERIFY(watcher.Seen[0].Text.endsWith("ask with fewer grid values"));
        }
        QCOMPARE(form.Label_Deviation_Max->text(), QString("Макс. погрешность"));
        QVERIFY(All_Slots_Empty());
    }

    void Text_Colours()
    {
        cDisplay& display = Window->Form.Display();
        for (uint32_t colour : {clRed, clWindowText, 0x123456u}) {
            display.Set_Text_Colour(::Label_Deviation_Max.Name, colour);
            QCOMPARE(display.Text_Colour(::Label_Deviation_Max.Name), colour);
            QCOMPARE(Window->Form.Label_Deviation_Max->palette().color(QPalette::WindowText),
                     QColor::fromRgb(colour));
            display.Set_Row_Text_Colour(::Labels_Thread_Deviation, 2, colour);
            QCOMPARE(display.Row_Text_Colour(::Labels_Thread_Deviation, 2), colour);
            QCOMPARE(ui::Labels_Thread_Deviation[2]->palette().color(QPalette::WindowText),
                     QColor::fromRgb(colour));
        }
    }

    // The question applies to the next Start: the panel's captions show its grid, and the rows
    // are those of the same run without a window.
    void Run_Of_Another_Question_data()
    {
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
        form.Question_Controls.ComboBox_Measure->setCurrentIndex(measure_index);
        form.Question_Controls.Edit_Grid_Values->setText(values);
        form.Question_Controls.Edit_Grid_Step->setText(step);
        QTest::mouseClick(form.Button_Start, Qt::LeftButton); // returns when the run is over
        QVERIFY(All_Slots_Empty());

        const cQuestion asked{precision_index == 0 ? cPrecision::Extended_64
                                                   : cPrecision::Double_53,
                              {values.toUInt(), step.toUInt()},
                              static_cast<cMeasure>(measure_index)};
        QCOMPARE(Question, asked);
        cCaption_Store reference;
        QVERIFY(Run_Search(reference, mode, asked));
        for (unsigned i = 0; i < Thread_Count; ++i) {
            QVERIFY(ui::Labels_Thread_Begin_End_Discrete[i]->text().endsWith(" с шагом " + step));
            for (std::string_view table :
                 {::Labels_Thread_Begin_End_Discrete, ::Labels_Thread_Part_Size,
                  ::Labels_Thread_Deviation, ::Labels_Thread_XY}) {
                QCOMPARE(ui::Table_By_Name(table)->at(i)->text(),
                         To_QString(reference.Row_Caption(table, i)));
                QCOMPARE(form.Display().Row_Text_Colour(table, i),
                         reference.Row_Text_Colour(table, i));
            }
        }
        QVERIFY(ui::Labels_Thread_Begin_End_Discrete[Thread_Count - 1]->text().contains(
            "-->" + QString::number(values.toULongLong() * step.toULongLong()) + " "));
        QCOMPARE(form.Label_Deviation_Max->text(),
                 To_QString(reference.Caption(::Label_Deviation_Max.Name)));
        QCOMPARE(form.Display().Text_Colour(::Label_Deviation_Max.Name),
                 reference.Text_Colour(::Label_Deviation_Max.Name));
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
            cBox_Watcher watcher;
            QTest::mouseClick(form.Button_Start, Qt::LeftButton);
            QVERIFY(watcher.Seen.empty());
        }
        unsigned red_rows = 0;
        for (unsigned i = 0; i < Thread_Count; ++i) {
            const cLabel* deviation = ui::Labels_Thread_Deviation[i];
            const bool is_red = deviation->palette().color(QPalette::WindowText) == red;
            QCOMPARE(deviation->text().contains(" (сверх допуска: "), is_red);
            red_rows += is_red ? 1 : 0;
        }
        QVERIFY(red_rows > 0);
        QCOMPARE(form.Label_Deviation_Max->palette().color(QPalette::WindowText), red);

        form.Question_Controls.ComboBox_Precision->setCurrentIndex(0);
        form.Question_Controls.Edit_Grid_Values->setText("60");
        form.Question_Controls.Edit_Grid_Step->setText("2160000");
        QTest::mouseClick(form.Button_Start, Qt::LeftButton);
        QCOMPARE(Question, Default_Question);
        QVERIFY(form.Label_Deviation_Max->palette().color(QPalette::WindowText) != red);
        for (unsigned i = 0; i < Thread_Count; ++i) {
            QVERIFY(ui::Labels_Thread_Deviation[i]->palette().color(QPalette::WindowText) != red);
            QVERIFY(!ui::Labels_Thread_Deviation[i]->text().contains("сверх"));
        }
    }

private:
    std::unique_ptr<cWindow> Window;
    cIntersection_Engine Engine = cIntersection_Engine::Reference;
};

QTEST_MAIN(cQuestion_Controls_Test)
#include "question_controls_test.moc"
