// The «Анализ» box and the details window: where the box stands, what a checked and an unchecked
// run open, the table's sorting and copying, the pictures and their hover, the rows' truths.

#include "exact/rational.h"
#include "platform/convert.h"
#include "plot/synthetic_analysis.h"
#include "support/computed_case.h"
#include "support/window_fixture.h"
#include "ui/application.h"
#include "ui/form_details.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <memory>
#include <set>

using namespace core;
using namespace search;
using namespace exact;
using namespace run;
using namespace ui;

namespace {

std::vector<TForm_Details*> Details_Windows()
{
    std::vector<TForm_Details*> windows;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* details = dynamic_cast<TForm_Details*>(window)) {
            windows.push_back(details);
        }
    }
    return windows;
}

// A lines case with its truth: deviation and worker as given, the line through two points.
cTop_Case Line_Case(long double deviation, uint32_t worker, long double x1, long double y1,
                    long double x2, long double y2)
{
    cTop_Case top_case;
    top_case.Deviation = deviation;
    top_case.Worker = worker;
    top_case.Coordinates = {x1, y1, x2, y2};
    top_case.Line_Truth = Line_Truth(Computed_Line(x1, y1, x2, y2));
    return top_case;
}

// A lines run's details whose deviations and workers sort differently as texts and as numbers.
cRun_Details Lines_Details()
{
    cRun_Details details;
    details.Mode = cMode::Lines;
    details.Top = 10;
    details.Top_Cases = {Line_Case(0.0001L, 2, 0, 0, 1, 2160000),
                         Line_Case(9e-05L, 10, 127440000, 127440000, 8640000, 127440001),
                         Line_Case(0.25L, 9, 2160000, 0, 4320000, 6480000),
                         Line_Case(2.0L, 1, 0, 0, 2160000, 2160001),
                         Line_Case(10.0L, 3, 6480000, 2160000, 0, 1)};
    return details;
}

// A computed value as its cell shows it: 21 significant digits of its exact binary value.
QString Shown(long double value)
{
    return To_QString(Decimal_Text(Exact_Value(value)));
}

int Column_Of(const QTableWidget& table, const QString& name)
{
    for (int c = 0; c < table.columnCount(); ++c) {
        if (table.horizontalHeaderItem(c)->text() == name) {
            return c;
        }
    }
    return -1;
}

QStringList Column_Texts(const QTableWidget& table, int column)
{
    QStringList texts;
    for (int r = 0; r < table.rowCount(); ++r) {
        texts << table.item(r, column)->text();
    }
    return texts;
}

// How many pixels differ from the image's first pixel.
int Pixels_Unlike_Corner(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const QRgb corner = rgb.pixel(0, 0);
    int count = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        for (int x = 0; x < rgb.width(); ++x) {
            count += rgb.pixel(x, y) != corner ? 1 : 0;
        }
    }
    return count;
}

} // namespace

class cForm_Details_Test : public QObject {
    Q_OBJECT

private slots:
    // The window's own fonts, which the question's strip is laid out for.
    void initTestCase() { Install_Fonts(); }
    void init()
    {
        Window = std::make_unique<cWindow>(4);
        QVERIFY(QTest::qWaitForWindowExposed(&Window->Form));
    }
    void cleanup()
    {
        Window.reset();
        QVERIFY(Details_Windows().empty());
    }

    // At the strip's right end, clear of every other control, in the form's 8-point font,
    // unchecked at start, its whole text shown.
    void Box_Place()
    {
        TForm_Main& form = Window->Form;
        QCheckBox* box = form.CheckBox_Analysis;
        QCOMPARE(box->text(), QString("Анализ"));
        QCOMPARE(box->parentWidget(), form.Client_Area());
        QVERIFY(!box->isChecked());
        QCOMPARE(box->font().pixelSize(), 11);
        QVERIFY(!box->font().bold());
        QVERIFY(box->width() >= box->sizeHint().width());
        const QRect bounds = box->geometry();
        QVERIFY(bounds.top() >= 84 && bounds.bottom() < 110);
        QVERIFY(bounds.left() > form.Question_Controls.ComboBox_Measure->geometry().right());
        QVERIFY(bounds.right() < form.RadioButton_Lines->x());
        for (QObject* child : form.Client_Area()->children()) {
            auto* other = qobject_cast<QWidget*>(child);
            if (other != nullptr && other != box) {
                QVERIFY2(!bounds.intersects(other->geometry()), qPrintable(other->objectName()));
            }
        }
        QCOMPARE(form.Question_Controls.ComboBox_Measure->nextInFocusChain(), box);
    }

    // Checked: each run asks for the worst ten and the analysis and ends in one details window,
    // refreshed by the next run (also after the user closed it); unchecked: a plain run and no
    // window.
    void Checked_Runs_Open_One_Window()
    {
        TForm_Main& form = Window->Form;
        form.Question_Controls.Edit_Grid_Values->setText("8");
        form.RadioButton_Lines->setChecked(true);
        QTest::mouseClick(form.Button_Start, Qt::LeftButton); // returns when the run is over
        const cRun_Details& last = form.Session().Last_Run_Details;
        QCOMPARE(last.Top, 1u);
        QVERIFY(!last.Analysis);
        QVERIFY(form.Details_Window() == nullptr);
        QVERIFY(Details_Windows().empty());

        form.CheckBox_Analysis->setChecked(true);
        QCOMPARE(form.Read_Request().Analysis->Tail, cAnalysis_Options{}.Tail);
        QTest::mouseClick(form.Button_Start, Qt::LeftButton);
        QCOMPARE(last.Top, 10u);
        QVERIFY(last.Analysis);
        TForm_Details* details = form.Details_Window();
        QVERIFY(details != nullptr);
        QVERIFY(details->isVisible());
        QCOMPARE(details->windowModality(), Qt::NonModal);
        QCOMPARE(Details_Windows().size(), size_t{1});
        QCOMPARE(details->Table_Top->rowCount(), static_cast<int>(last.Top_Cases.size()));
        QVERIFY(details->Table_Top->rowCount() >= 1);
        QCOMPARE(details->Table_Top->horizontalHeaderItem(3)->text(), QString("X1"));
        const cAnalysis* analysis = last.Analysis ? &*last.Analysis : nullptr;
        QCOMPARE(details->Pictures().size(),
                 analysis != nullptr ? plot::Pictures_Of(*analysis).size() : size_t{0});

        // The next run, of the other mode, refreshes the same window, even after a close.
        details->close();
        form.RadioButton_Intersections->setChecked(true);
        QTest::mouseClick(form.Button_Start, Qt::LeftButton);
        QCOMPARE(form.Details_Window(), details);
        QCOMPARE(Details_Windows().size(), size_t{1});
        QVERIFY(details->isVisible());
        QCOMPARE(details->Table_Top->horizontalHeaderItem(3)->text(), QString("Формула"));
        QVERIFY(details->Label_Summary->text().contains("пересечения"));
        QVERIFY(details->Label_Summary->text().contains("8 значений"));

        // Unchecked again: a plain run that leaves the window as it was.
        form.CheckBox_Analysis->setChecked(false);
        form.RadioButton_Lines->setChecked(true);
        QTest::mouseClick(form.Button_Start, Qt::LeftButton);
        QCOMPARE(last.Top, 1u);
        QVERIFY(!last.Analysis);
        QCOMPARE(details->Table_Top->horizontalHeaderItem(3)->text(), QString("Формула"));
    }

    // Whether the box is checked or not, every row's worst case shows its truth.
    void Row_Tooltips_Hold_The_Truth_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("checked");
        QTest::newRow("lines, plain") << 0 << false;
        QTest::newRow("intersections, plain") << 1 << false;
        QTest::newRow("lines, analysis") << 0 << true;
    }

    void Row_Tooltips_Hold_The_Truth()
    {
        QFETCH(int, mode);
        QFETCH(bool, checked);
        TForm_Main& form = Window->Form;
        form.Question_Controls.Edit_Grid_Values->setText("8");
        form.CheckBox_Analysis->setChecked(checked);
        (mode == 0 ? form.RadioButton_Lines : form.RadioButton_Intersections)->setChecked(true);
        QTest::mouseClick(form.Button_Start, Qt::LeftButton);
        const cRun_Details& details = form.Session().Last_Run_Details;
        QCOMPARE(details.Worker_Top.size(), size_t{form.Session().Thread_Count});
        for (unsigned d = 0; d < form.Session().Thread_Count; ++d) {
            QVERIFY(!details.Worker_Top[d].empty());
            const cTop_Case& worst = details.Worker_Top[d].front();
            QVERIFY(ui::Labels_Thread_Deviation[d]->text().contains(
                To_QString(platform::Float_To_Str(worst.Deviation))));
            const std::string exact = mode == 0 ? Decimal_Text(worst.Line_Truth.value().K)
                                                : Decimal_Text(worst.Pair_Truth.value().X);
            const QString expected = (mode == 0 ? "K = " : "X = ") + To_QString(exact);
            QVERIFY2(ui::Labels_Thread_Deviation[d]->toolTip().contains(expected),
                     qPrintable(ui::Labels_Thread_Deviation[d]->toolTip()));
            QCOMPARE(ui::Labels_Thread_XY[d]->toolTip(), ui::Labels_Thread_Deviation[d]->toolTip());
        }
    }

    // Every column sorts by the numbers, not their texts; the rank column restores the order.
    void Table_Sorts_Numerically()
    {
        TForm_Details details;
        details.Show_Details(Lines_Details());
        QTableWidget& table = *details.Table_Top;
        const int deviation = Column_Of(table, "Погрешность");
        const int worker = Column_Of(table, "Поток");
        QVERIFY(deviation >= 0 && worker >= 0);
        QCOMPARE(Column_Texts(table, deviation),
                 QStringList({Shown(0.0001L), Shown(9e-05L), "0.25", "2", "10"}));
        table.sortByColumn(deviation, Qt::AscendingOrder);
        QCOMPARE(Column_Texts(table, deviation),
                 QStringList({Shown(9e-05L), Shown(0.0001L), "0.25", "2", "10"}));
        table.sortByColumn(worker, Qt::DescendingOrder);
        QCOMPARE(Column_Texts(table, worker), QStringList({"10", "9", "3", "2", "1"}));
        // Exact values and errors sort by their rationals.
        const int k = Column_Of(table, "K точно");
        table.sortByColumn(k, Qt::AscendingOrder);
        std::vector<mpq_class> keys;
        for (int r = 0; r < table.rowCount(); ++r) {
            keys.emplace_back(table.item(r, k)->toolTip().toStdString()); // the rational
            keys.back().canonicalize();
        }
        QVERIFY(std::is_sorted(keys.begin(), keys.end()));
        table.sortByColumn(0, Qt::AscendingOrder);
        QCOMPARE(Column_Texts(table, 0), QStringList({"1", "2", "3", "4", "5"}));
    }

    // The whole table, or the cells a selection covers, as tab-separated lines under a header.
    void Copy_To_Clipboard()
    {
        TForm_Details details;
        details.Show_Details(Lines_Details());
        details.show();
        QVERIFY(QTest::qWaitForWindowExposed(&details));
        QTableWidget& table = *details.Table_Top;
        QApplication::clipboard()->clear();
        QTest::mouseClick(details.Button_Copy, Qt::LeftButton);
        const QStringList lines = QApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1 + table.rowCount());
        QStringList header;
        for (int c = 0; c < table.columnCount(); ++c) {
            header << table.horizontalHeaderItem(c)->text();
        }
        QCOMPARE(lines[0], header.join('\t'));
        QVERIFY(header.contains("Ошибка K, ulp"));
        for (int r = 0; r < table.rowCount(); ++r) {
            QCOMPARE(lines[r + 1].split('\t').size(), table.columnCount());
            QCOMPARE(lines[r + 1].split('\t')[2], table.item(r, 2)->text());
        }

        // Two cells of two rows: Ctrl+C copies their two columns, in the table's order.
        const int deviation = Column_Of(table, "Погрешность");
        table.sortByColumn(deviation, Qt::AscendingOrder);
        table.setFocus();
        table.item(3, 1)->setSelected(true);
        table.item(1, deviation)->setSelected(true);
        QTest::keyClick(&table, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(),
                 "Поток\tПогрешность\n\t" + Shown(0.0001L) + "\n1\t\n");
    }

    // Every computed number shows 21 significant digits and its exact value in a tooltip, as the
    // truths do: the 0.0625 by which the two formulas' Y12 differ near 4e16 shows.
    void Computed_Cells_Show_Their_Digits()
    {
        cTop_Case pair;
        pair.Deviation = 0.0625L;
        pair.Formula = 2;
        pair.Worker = 3;
        pair.Coordinates = {
            118800000, 17280000,  118800001, 120960000,           120960000,
            25920000,  120960001, 127440000, 0x1.1ca5e7a4e11p-6L, 40058841375360000.0625L};
        cRun_Details run;
        run.Mode = cMode::Intersections;
        run.Top_Cases = {pair};
        TForm_Details details;
        details.Show_Details(run);
        const QTableWidget& table = *details.Table_Top;
        const char* names[] = {"X1(1)", "Y1(1)", "X2(1)", "Y2(1)", "X1(2)",
                               "Y1(2)", "X2(2)", "Y2(2)", "X12",   "Y12"};
        for (size_t i = 0; i < pair.Coordinates.size(); ++i) {
            const QTableWidgetItem& cell = *table.item(0, Column_Of(table, names[i]));
            const mpq_class exact = Exact_Value(pair.Coordinates[i]);
            QCOMPARE(cell.text(), To_QString(Decimal_Text(exact)));
            QCOMPARE(cell.toolTip(), To_QString(Rational_Text(exact)));
        }
        QCOMPARE(table.item(0, Column_Of(table, "Y12"))->text(), QString("40058841375360000.0625"));
        QCOMPARE(table.item(0, Column_Of(table, "X12"))->toolTip(),
                 To_QString(Rational_Text(Exact_Value(0x1.1ca5e7a4e11p-6L))));
        const QTableWidgetItem& deviation = *table.item(0, Column_Of(table, "Погрешность"));
        QCOMPARE(deviation.text(), QString("0.0625"));
        QCOMPARE(deviation.toolTip(), QString("1/16"));
    }

    // The table takes the keys when the window opens and at every refresh, scrolled back to its
    // first column: Ctrl+C copies at once, with no click first.
    void Table_Takes_The_Keys()
    {
        TForm_Main& form = Window->Form;
        form.Question_Controls.Edit_Grid_Values->setText("8");
        form.RadioButton_Lines->setChecked(true);
        form.CheckBox_Analysis->setChecked(true);
        for (int run = 0; run < 2; ++run) {
            QTest::mouseClick(form.Button_Start, Qt::LeftButton);
            TForm_Details* details = form.Details_Window();
            QVERIFY(details != nullptr);
            QTRY_VERIFY(details->isActiveWindow());
            QCOMPARE(QApplication::focusWidget(), details->Table_Top);
            QCOMPARE(details->Table_Top->horizontalScrollBar()->value(), 0);
            QApplication::clipboard()->clear();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
            QCOMPARE(QApplication::clipboard()->text(), details->Copy_Text());

            // The user scrolls to the truths, then goes back to the main window.
            QScrollBar* across = details->Table_Top->horizontalScrollBar();
            QVERIFY(across->maximum() > 0);
            across->setValue(across->maximum());
            form.activateWindow();
            QTRY_VERIFY(form.isActiveWindow());
        }
        // Refreshed while the pictures are shown: the table has the keys once the user is back.
        TForm_Details* details = form.Details_Window();
        details->Tabs->setCurrentIndex(1);
        QTest::mouseClick(form.Button_Start, Qt::LeftButton);
        QTRY_VERIFY(details->isActiveWindow());
        QCOMPARE(details->Tabs->currentIndex(), 1);
        details->Tabs->setCurrentIndex(0);
        QCOMPARE(QApplication::focusWidget(), details->Table_Top);
    }

    // Under an error measure the title and the summary name it; the deviation keeps the title.
    void Title_Names_The_Measure()
    {
        TForm_Details details;
        cRun_Details run = Lines_Details();
        details.Show_Details(run);
        QCOMPARE(details.windowTitle(), QString("Шурупель: подробности прогона"));
        run.Mode = cMode::Intersections;
        run.Question.Measure = cMeasure::Error_2;
        details.Show_Details(run);
        QCOMPARE(details.windowTitle(),
                 QString("Шурупель: подробности прогона — Погрешность формулы 2"));
    }

    // The pictures of the analysis, each drawn at its widget's size, redrawn larger when the
    // window grows; hovering a bin shows its text.
    void Pictures_And_Hover()
    {
        TForm_Details details;
        cRun_Details run = Lines_Details();
        run.Analysis = plot_fixture::Intersections();
        details.Show_Details(run);
        details.Tabs->setCurrentIndex(1);
        QCOMPARE(details.Tabs->tabText(1), QString("Графики"));
        details.show();
        QVERIFY(QTest::qWaitForWindowExposed(&details));
        const std::vector<ui::cPicture_Widget*> pictures = details.Pictures();
        QCOMPARE(pictures.size(), size_t{3}); // tail, heat map, sample
        for (ui::cPicture_Widget* picture : pictures) {
            const QImage image = picture->grab().toImage();
            QVERIFY(Pixels_Unlike_Corner(image) > image.width() * image.height() / 50);
            QVERIFY(picture->width() >= plot::Default_Picture_Width);
        }
        QVERIFY(!details.Label_Pictures_Note->text().contains("прерван"));

        ui::cPicture_Widget& tail = *pictures[0];
        QCOMPARE(tail.Kind(), plot::cPicture_Kind::Tail);
        std::optional<QPoint> at_bin;
        for (int y = 0; y < tail.height() && !at_bin; y += 4) {
            for (int x = 0; x < tail.width() && !at_bin; x += 4) {
                if (const auto hit = tail.Hit_At({x, y});
                    hit && hit->What == plot::cHit::cWhat::Bin) {
                    at_bin = QPoint(x, y);
                }
            }
        }
        QVERIFY(at_bin.has_value());
        const std::string expected = tail.Hit_At(*at_bin)->Text;
        QVERIFY(!expected.empty());
        QTest::mouseMove(&tail, *at_bin);
        QTRY_COMPARE(QToolTip::text(), To_QString(expected));

        const QSize before = tail.size();
        details.resize(details.width() + 200, details.height() + 100);
        QTRY_VERIFY(tail.width() > before.width());
        tail.repaint();
        QCOMPARE(tail.Image().size(), tail.size());
    }

    // A run without an analysis, a cancelled one, or one whose sample a cancel stopped, says so
    // on the pictures' tab.
    void Notes_data()
    {
        QTest::addColumn<int>("analysis"); // 0 none, 1 lines, 2 intersections without a sample
        QTest::addColumn<bool>("partial");
        QTest::addColumn<QString>("note");
        QTest::addColumn<int>("pictures");
        QTest::newRow("no analysis") << 0 << false << "не вычислялся" << 0;
        QTest::newRow("cancelled") << 1 << true << "прерван" << 2;
        QTest::newRow("sample stopped") << 2 << false << "Выборка остановлена" << 2;
    }

    void Notes()
    {
        QFETCH(int, analysis);
        QFETCH(bool, partial);
        QFETCH(QString, note);
        QFETCH(int, pictures);
        TForm_Details details;
        details.Show_Details(Lines_Details()); // a full run first: its pictures must go
        cRun_Details run = Lines_Details();
        run.Partial = partial;
        if (analysis == 1) {
            run.Analysis = plot_fixture::Lines();
            run.Analysis->Partial = partial;
        } else if (analysis == 2) {
            run.Analysis = plot_fixture::Intersections();
            run.Analysis->Sample.reset();
            run.Analysis->Sample_Stopped = true;
        }
        details.Show_Details(run);
        QVERIFY2(details.Label_Pictures_Note->text().contains(note),
                 qPrintable(details.Label_Pictures_Note->text()));
        QCOMPARE(details.Pictures().size(), size_t(pictures));
        QCOMPARE(details.Label_Summary->text().contains("прерван"), partial);
    }

    // A cancel while the run's sample is measured: the run keeps its counts and lists, and the
    // pictures' note says the sample was stopped.
    void Cancel_During_The_Sample()
    {
        QObject scope; // owns the test's timer
        TForm_Main& form = Window->Form;
        form.Question_Controls.Edit_Grid_Values->setText("8");
        form.RadioButton_Intersections->setChecked(true);
        form.CheckBox_Analysis->setChecked(true);
        bool cancelled_in_sample = false;
        QTimer poll(&scope);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!cancelled_in_sample && ui::Label_Time_Left != nullptr &&
                ui::Label_Time_Left->text().startsWith("Выборка: ")) {
                cancelled_in_sample = true;
                QTest::mouseClick(form.Button_Cancel, Qt::LeftButton);
            }
        });
        poll.start(1);
        QTest::mouseClick(form.Button_Start, Qt::LeftButton); // returns when the run is over
        poll.stop();
        QVERIFY(cancelled_in_sample);
        const cRun_Details& run = form.Session().Last_Run_Details;
        QVERIFY(run.Analysis.has_value());
        QVERIFY(!run.Analysis->Sample.has_value());
        QVERIFY(!run.Analysis->Partial);
        QVERIFY(!run.Partial);
        TForm_Details* details = form.Details_Window();
        QVERIFY(details != nullptr);
        QVERIFY2(details->Label_Pictures_Note->text().contains("Выборка остановлена"),
                 qPrintable(details->Label_Pictures_Note->text()));
        QCOMPARE(details->Pictures().size(), size_t{2}); // the tail and the heat map
    }

private:
    std::unique_ptr<cWindow> Window;
};

QTEST_MAIN(cForm_Details_Test)
#include "form_details_test.moc"
