// The window as it stands before and between runs: its controls, the tracking panel, the
// display view, the handlers that start no run, and the close.

#include "search/shared_state.h"
#include "support/window_fixture.h"
#include "ui/application.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTest>
#include <algorithm>
#include <memory>

using namespace search;
using namespace run;
using namespace ui;

namespace {

// The pixels of `label`'s glyphs, in its parent's coordinates: its text drawn alone, uncut, as
// the label lays it out (top left, no margin); only the glyphs' solid cores count.
std::vector<QPoint> Glyph_Pixels(const QLabel& label)
{
    // The image is 8 pixels larger each way than the measured text, so a glyph that leans past its
    // advance width is still drawn whole and counted.
    const QFontMetrics metrics(label.font());
    QImage image(metrics.horizontalAdvance(label.text()) + 8, metrics.height() + 8,
                 QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it must be cleared first or leftovers could pass the
    // alpha test below.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setFont(label.font());
    painter.drawText(image.rect(), Qt::AlignLeft | Qt::AlignTop, label.text());
    // Painting has to end before the pixels are read back.
    painter.end();
    std::vector<QPoint> pixels;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Alpha runs from 0 to 255, and 192 keeps only pixels at least about three quarters
            // covered. The soft edges of smoothed text are left out, because they blend into the
            // background and would look lost even in a label that shows perfectly.
            if (qAlpha(image.pixel(x, y)) >= 192) {
                // The label's position is added so that each point can be looked up directly in a
                // picture of the parent.
                pixels.push_back(label.pos() + QPoint(x, y));
            }
        }
    }
    return pixels;
}

// Every label on the client area shows each of its glyphs whole where it drew them: none is cut
// by its own bounds or painted over by another control. Names the first label that is not.
QString First_Label_With_Lost_Glyphs(QWidget& client)
{
    // The grab renders the client area with its children as they overlap, so a label covered by a
    // later sibling is seen covered. Points are used as pixel indices without scaling, which fits
    // a device pixel ratio of 1.
    const QImage shown = client.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int background = qGray(client.palette().color(QPalette::Window).rgb());
    // Only direct children are walked. The labels inside the tracking panel have the group box as
    // parent and are not checked here.
    for (QObject* child : client.children()) {
        const auto* label = qobject_cast<const QLabel*>(child);
        if (label == nullptr || label->text().isEmpty()) {
            continue;
        }
        const std::vector<QPoint> glyphs = Glyph_Pixels(*label);
        // A glyph pixel counts as shown when it is at least 60 grey levels darker than the
        // background. With a background of 240, a pixel of 180 is shown and one of 181 is lost.
        // This relies on dark text over a light window. The bounds check comes first, since a
        // point outside the image has no pixel to read.
        const auto lost = std::count_if(glyphs.begin(), glyphs.end(), [&](QPoint p) {
            return !shown.rect().contains(p) || qGray(shown.pixel(p)) > background - 60;
        });
        // A label with text but no solid glyph pixel is reported as well. Otherwise nothing would
        // be counted as lost and an undrawable text would pass.
        if (glyphs.empty() || lost > 0) {
            return label->objectName() + ": " + QString::number(lost) + " of " +
                   QString::number(glyphs.size()) + " glyph pixels lost";
        }
    }
    // The empty string means no fault. Callers compare it with QString(), so a failing test prints
    // the label's name and its pixel counts.
    return {};
}

// The panel's widgets are reached through global pointers in ui, not through the window, so
// freeing them also means setting those pointers back to null. This looks at the box, the time
// left label and each slot of each column's table, including slots that no row used.
bool Panel_Freed()
{
    if (ui::GroupBox_Track_Threads != nullptr || ui::Label_Time_Left != nullptr) {
        return false;
    }
    for (const cColumn_Look& column : Panel_Columns) {
        for (const cLabel* label : *column.Table) {
            if (label != nullptr) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

// Each test, and each data row of a test, gets a window of its own: Qt Test calls init before it
// and cleanup after it, while initTestCase runs once before them all. Tests may therefore change
// captions, modes or the session freely, as long as cleanup can still take the window down.
class cForm_Main_Test : public QObject {
    Q_OBJECT

private slots:
    // The fonts the program runs with: the glyphs' sizes are the window's own.
    void initTestCase() { Install_Fonts(); }

    // Four processors give a panel of three rows, numbered 0 to 2 in the tables. Tests that name
    // row 2 as the last, or slot 3 as empty, depend on this number. The wait lets the window reach
    // the screen before geometry is read or the mouse is used.
    void init()
    {
        Window = std::make_unique<cWindow>(4);
        QVERIFY(QTest::qWaitForWindowExposed(&Window->Form));
    }
    // The window goes first and the globals are checked afterwards, so this tests what its
    // destructor leaves behind. A pointer left over here would dangle into the next test's window.
    // It also runs after Close_When_Idle, where closing has already freed the panel.
    void cleanup()
    {
        Window.reset();
        QVERIFY(Panel_Freed());
    }

    // One row for each control, its values streamed in the order of the columns added here. Where
    // auto_size is true, Controls checks only the corner of the bounds and not their width and
    // height.
    void Controls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("class_name");
        QTest::addColumn<QRect>("bounds");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("auto_size");
        const auto row = [](const char* name, const char* class_name, QRect bounds,
                            const char* caption, bool auto_size) {
            // The captions are Cyrillic literals passed as bytes, so they are decoded explicitly
            // as UTF-8.
            QTest::newRow(name) << QString(name) << QString(class_name) << bounds
                                << QString::fromUtf8(caption) << auto_size;
        };
        row("Label_Time_Min", "QLabel", {1096, 0, 194, 20}, "Минимальное время, с", true);
        row("Label_Time_Max", "QLabel", {1096, 24, 202, 20}, "Максимальное время, с", true);
        row("Label_Time_Count", "QLabel", {1096, 48, 149, 20}, "Прошло запусков", true);
        row("Label_Time_Last", "QLabel", {1096, 72, 201, 20}, "Последнее время, с", false);
        row("Label_Deviation_Max", "QLabel", {8, 0, 489, 20}, "Макс. погрешность", false);
        row("Label_X1_Deviation_Max", "QLabel", {8, 16, 497, 20},
            "при X1 (от одной или двух линий (зависит от режима)", false);
        row("Label_Y1_Deviation_Max", "QLabel", {8, 32, 497, 20},
            "при Y1 (от одной или двух линий (зависит от режима)", false);
        row("Label_X2_Deviation_Max", "QLabel", {8, 48, 497, 20},
            "при X2 (от одной или двух линий (зависит от режима)", false);
        row("Label_Y2_Deviation_Max", "QLabel", {8, 64, 497, 20},
            "при Y2 (от одной или двух линий (зависит от режима)", false);
        row("Button_Cancel", "QPushButton", {512, 8, 329, 65}, "Отмена (можно кнопкой конт. меню)",
            false);
        row("Button_Start", "QPushButton", {872, 8, 217, 41}, "Множество запусков", false);
        row("Edit_Time_Count", "QLineEdit", {872, 56, 217, 28}, "1", false);
        row("RadioButton_Lines", "QRadioButton", {712, 88, 257, 17}, "Искать погр. уравн. прямой",
            false);
        row("RadioButton_Intersections", "QRadioButton", {984, 88, 313, 17},
            "Искать погр. пересечения прямых", false);
    }

    // Looks each control up by object name and checks its parent, class, caption, font and place
    // against the row.
    void Controls()
    {
        QFETCH(QString, name);
        QFETCH(QString, class_name);
        QFETCH(QRect, bounds);
        QFETCH(QString, caption);
        QFETCH(bool, auto_size);

        // The search goes through all levels of children, so the parent is compared separately to
        // prove that the control sits directly on the client area.
        auto* control = Window->Form.findChild<QWidget*>(name);
        QVERIFY(control != nullptr);
        QCOMPARE(control->parentWidget(), Window->Form.Client_Area());
        // The meta-object's class name is compared, and a cLabel reports itself there as QLabel.
        // The cast further down therefore has to be a dynamic_cast, which sees the C++ type.
        QCOMPARE(QString(control->metaObject()->className()), class_name);
        QCOMPARE(Text_Of(control), caption);
        QCOMPARE(control->font().family(), QString("MS Sans Serif"));
        QCOMPARE(control->font().pixelSize(), 16);
        QVERIFY(control->font().bold());
        if (auto* label = dynamic_cast<cLabel*>(control)) {
            QCOMPARE(label->Auto_Size(), auto_size);
        }
        if (auto_size) {
            // The size follows the text (and so the font that stands in): only the corner is fixed.
            QCOMPARE(control->pos(), bounds.topLeft());
            QCOMPARE(control->size(), control->sizeHint());
            QVERIFY(control->width() >= control->fontMetrics().horizontalAdvance(caption));
        } else {
            QCOMPARE(control->geometry(), bounds);
        }
    }

    // The deviation labels stand 16 pixels apart, the font's line is 19 high: each label keeps
    // its corner and every glyph of every label shows, with the headings and with a run's texts.
    void Labels_Keep_Their_Glyphs()
    {
        TForm_Main& form = Window->Form;
        // This guards the test's own premise. The lines must be taller than the 16 pixels between
        // the labels, or the labels would not overlap and the glyph checks would prove nothing.
        QVERIFY(QFontMetrics(form.Label_X1_Deviation_Max->font()).height() >
                form.Label_Y1_Deviation_Max->y() - form.Label_X1_Deviation_Max->y());
        QCOMPARE(First_Label_With_Lost_Glyphs(*form.Client_Area()), QString());

        cDisplay& display = form.Display();
        display.Set_Caption(run::Label_Deviation_Max.Name,
                            "0.883678376674652 (сверх допуска: 896)");
        // Label_Deviation_Max already holds its longer text and is skipped so that the loop does
        // not overwrite it.
        for (const cLabel_Heading& label : Overall_Labels) {
            if (label.Name != run::Label_Deviation_Max.Name) {
                display.Set_Caption(label.Name, "127440001");
            }
        }
        display.Set_Caption(run::Label_Time_Last.Name, "1234");
        QCOMPARE(form.Label_Y2_Deviation_Max->pos(), QPoint(8, 64));
        QCOMPARE(First_Label_With_Lost_Glyphs(*form.Client_Area()), QString());
    }

    // Qt keeps a parent's children in creation order, which is also their stacking order unless
    // one is raised or lowered: later siblings paint over earlier ones. For the overlapping
    // deviation labels this order decides which lies on top. The whole list is compared, so an
    // extra, missing or moved named control fails. Nameless children and the tracking panel are
    // left out.
    void Stacking_And_Tab_Order()
    {
        QStringList created;
        for (QObject* child : Window->Form.Client_Area()->children()) {
            if (!child->objectName().isEmpty() && child->objectName() != "GroupBox_Track_Threads") {
                created << child->objectName();
            }
        }
        QCOMPARE(created, QStringList({"Label_Time_Min",         "Label_Time_Max",
                                       "Label_Time_Count",       "Label_Time_Last",
                                       "Label_Deviation_Max",    "Label_X1_Deviation_Max",
                                       "Label_Y1_Deviation_Max", "Label_X2_Deviation_Max",
                                       "Label_Y2_Deviation_Max", "Button_Cancel",
                                       "Button_Start",           "Edit_Time_Count",
                                       "RadioButton_Lines",      "RadioButton_Intersections",
                                       "Label_Precision",        "ComboBox_Precision",
                                       "Label_Grid_Values",      "Edit_Grid_Values",
                                       "Label_Grid_Step",        "Edit_Grid_Step",
                                       "Label_Measure",          "ComboBox_Measure",
                                       "CheckBox_Analysis"}));
    }

    // Tab and Shift+Tab visit the nine controls in their tab orders 0 to 8 (the question's and
    // «Анализ» after the radio buttons) and round again, whichever radio button is selected; the
    // measure's combo box after the grid's step only with the intersections mode, where it is
    // enabled.
    void Tab_Order_data()
    {
        // The number says which radio button Tab_Order checks: 0 for neither, 1 for lines, 2 for
        // intersections.
        QTest::addColumn<int>("checked");
        QTest::newRow("no mode") << 0;
        QTest::newRow("lines") << 1;
        QTest::newRow("intersections") << 2;
    }

    void Tab_Order()
    {
        QFETCH(int, checked);
        TForm_Main& form = Window->Form;
        form.RadioButton_Lines->setChecked(checked == 1);
        form.RadioButton_Intersections->setChecked(checked == 2);
        // QApplication::focusWidget() is null while no window of the program is active, and the
        // loop below dereferences it. Activation arrives through the event loop, so it has to be
        // waited for.
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QStringList order{"Button_Cancel",
                          "Button_Start",
                          "Edit_Time_Count",
                          "RadioButton_Lines",
                          "RadioButton_Intersections",
                          "ComboBox_Precision",
                          "Edit_Grid_Values",
                          "Edit_Grid_Step",
                          "CheckBox_Analysis"};
        if (checked == 2) {
            // Index 8 is the place of CheckBox_Analysis, so the combo box lands between
            // Edit_Grid_Step at 7 and the check box, which moves to 9.
            order.insert(8, "ComboBox_Measure");
        }
        for (const bool forward : {true, false}) {
            form.Button_Cancel->setFocus(Qt::OtherFocusReason);
            QStringList visited{QApplication::focusWidget()->objectName()};
            // One key press for each control brings the focus back to the start, so visited holds
            // one name more than order: ten names for nine controls. The focused widget is asked
            // for anew each time, because the key must go to the control that has the focus now.
            for (qsizetype i = 0; i < order.size(); ++i) {
                QTest::keyClick(QApplication::focusWidget(),
                                forward ? Qt::Key_Tab : Qt::Key_Backtab,
                                forward ? Qt::NoModifier : Qt::ShiftModifier);
                visited << QApplication::focusWidget()->objectName();
            }
            QStringList expected = order;
            if (!forward) {
                // Only the part after the first name is reversed, since both directions start at
                // Button_Cancel. An order of A, B, C is expected backwards as A, C, B and then A
                // again.
                std::reverse(expected.begin() + 1, expected.end());
            }
            expected << "Button_Cancel";
            QCOMPARE(visited, expected);
        }
        // Choosing by keyboard still works: Space selects the focused radio button.
        form.RadioButton_Intersections->setFocus(Qt::TabFocusReason);
        QTest::keyClick(form.RadioButton_Intersections, Qt::Key_Space);
        QVERIFY(form.RadioButton_Intersections->isChecked());
        QVERIFY(!form.RadioButton_Lines->isChecked());
    }

    void Form_Properties()
    {
        TForm_Main& form = Window->Form;
        QCOMPARE(form.windowTitle(), QString("Шурупель"));
        // The frame geometry includes the title bar and borders, so 1313 by 706 is the outer size
        // and the client area is smaller.
        QCOMPARE(form.frameGeometry(), QRect(241, 99, 1313, 706));
        QCOMPARE(form.font().family(), QString("MS Sans Serif"));
        QCOMPARE(form.font().pixelSize(), 11);
        QVERIFY(!form.font().bold());

        // The panel reaches x = 1910, beyond the client area: a horizontal scroll bar reaches it.
        auto* scroll = form.findChild<QScrollArea*>();
        QVERIFY(scroll != nullptr);
        // The scroll area works out its bars while events are processed, so the check is repeated
        // until it holds or times out.
        QTRY_VERIFY(scroll->horizontalScrollBar()->isVisible());
        // A scroll bar's maximum is the content's width less the visible width. A viewport 1300
        // pixels wide would give 1910 - 1300 = 610.
        QCOMPARE(scroll->horizontalScrollBar()->maximum(), 1910 - scroll->viewport()->width());
        scroll->horizontalScrollBar()->setValue(scroll->horizontalScrollBar()->maximum());
        // At full scroll the panel's last pixel column, at width - 1, must fall on the viewport's
        // last column. That shows the right edge can be reached with no gap after it.
        const QPoint panel_right = ui::GroupBox_Track_Threads->mapTo(
            scroll->viewport(), QPoint(ui::GroupBox_Track_Threads->width() - 1, 0));
        QCOMPARE(panel_right.x(), scroll->viewport()->width() - 1);
    }

    void Mode_Selection()
    {
        TForm_Main& form = Window->Form;
        QVERIFY(!form.RadioButton_Lines->isChecked());
        QVERIFY(!form.RadioButton_Intersections->isChecked());
        QTest::mouseClick(form.RadioButton_Lines, Qt::LeftButton);
        QVERIFY(form.RadioButton_Lines->isChecked());
        QTest::mouseClick(form.RadioButton_Intersections, Qt::LeftButton);
        QVERIFY(form.RadioButton_Intersections->isChecked());
        QVERIFY(!form.RadioButton_Lines->isChecked());
    }

    // The expected rows are the processors less one, but at least 1 and at most 128: 1 and 2
    // processors both give 1, 4 give 3, and 200 would give 199 but stop at 128.
    void Panel_data()
    {
        QTest::addColumn<unsigned>("processors");
        QTest::addColumn<unsigned>("rows");
        QTest::newRow("one processor") << 1u << 1u;
        QTest::newRow("two processors") << 2u << 1u;
        QTest::newRow("four processors") << 4u << 3u;
        QTest::newRow("forty processors") << 40u << 39u;
        QTest::newRow("more than the slots") << 200u << 128u;
    }

    void Panel()
    {
        QFETCH(unsigned, processors);
        QFETCH(unsigned, rows);
        // The old window must be gone before the new one is built. Assigning make_unique directly
        // would construct the second while the first still lives, and both would use the same ui
        // globals.
        Window.reset();
        Window = std::make_unique<cWindow>(processors);
        QCOMPARE(Window->Form.Session().Thread_Count, rows);

        QGroupBox* box = ui::GroupBox_Track_Threads;
        QVERIFY(box != nullptr);
        QCOMPARE(box->objectName(), QString("GroupBox_Track_Threads"));
        QCOMPARE(
            box->title(),
            QString("Слежение за потоками (постоянно занятый родительский №0 - не анализируется)"));
        QCOMPARE(box->parentWidget(), Window->Form.Client_Area());
        // 1900 by 560 at (10, 110), grown down where more rows than fit need it.
        QCOMPARE(box->pos(), QPoint(10, 110));
        QCOMPARE(box->width(), 1900);
        // Rows start at 20 and are 20 apart, so 27 rows end at 20 + 27 * 20 = 560, exactly the
        // box's height. A 28th row would start at 560 and needs a taller box.
        if (rows <= 27) {
            QCOMPARE(box->height(), 560);
        }
        const QSize client = Window->Form.Client_Area()->minimumSize();
        // QRect::right() is the last pixel inside, so one is added to get the width needed: 10 +
        // 1900 - 1 + 1 = 1910.
        QVERIFY(client.width() >= box->geometry().right() + 1);
        QVERIFY(client.height() >= box->geometry().bottom() + 1);
        // Its own default font, not the window's.
        QCOMPARE(box->font().family(), QApplication::font().family());
        QCOMPARE(box->font().pointSizeF(), QApplication::font().pointSizeF());

        // Names are collected row by row and, within a row, in the order of Panel_Columns. Further
        // down they are compared with the order in which the box's labels were created.
        QStringList expected_order;
        for (unsigned i = 0; i < rows; ++i) {
            const int top = 20 + 20 * static_cast<int>(i);
            for (const cColumn_Look& column : Panel_Columns) {
                const QString name = QString(column.Name) + QString::number(i);
                expected_order << name;
                cLabel* label = (*column.Table)[i];
                QVERIFY2(label != nullptr, qPrintable(name));
                QCOMPARE(label->objectName(), name);
                QCOMPARE(label->parentWidget(), box);
                QCOMPARE(label->y(), top);
                QCOMPARE(label->size(), label->sizeHint());
                // The number column is recognised by the address of its table. Its text is one
                // more than its index, so the label whose name ends in 0 shows 1; number 0 belongs
                // to the parent thread named in the title.
                const bool number = column.Table == &ui::Labels_Thread_Number_Busy;
                QCOMPARE(label->text(), number ? QString::number(i + 1) : QString("-"));
                // Only the number label is opaque.
                QCOMPARE(label->autoFillBackground(), number);
                if (number) {
                    QCOMPARE(Window->Form.Display().Row_Colour(i), clGray);
                    QCOMPARE(label->palette().color(QPalette::WindowText), QColor(255, 0, 0));
                    QVERIFY(label->font().bold());
                    QCOMPARE(label->font().pixelSize(), 16);
                } else {
                    QCOMPARE(label->font().family(), QApplication::font().family());
                    QVERIFY(!label->font().bold());
                }
            }
        }
        // Every row lies inside the box, the 28th and later ones too; each column at its own
        // Left, or right of the numbers where two digits in bold reach the next column's.
        QCOMPARE(Panel_Columns_Fault(Window->Form.Session()), QString());
        // Below ten rows each number has one digit, so no column has to move right and each stands
        // exactly at its Left.
        if (rows < 10) {
            for (const cColumn_Look& column : Panel_Columns) {
                QCOMPARE((*column.Table)[0]->x(), column.Left);
            }
        }
        expected_order << "Label_Time_Left"; // on the title line, after the rows
        QStringList built_order;
        for (QObject* child : box->children()) {
            if (qobject_cast<QLabel*>(child) != nullptr) {
                built_order << child->objectName();
            }
        }
        QCOMPARE(built_order, expected_order);
        // Slots past the last row must stay null, since a null slot is how an absent row is told
        // apart.
        for (const cColumn_Look& column : Panel_Columns) {
            for (unsigned i = rows; i < Max_Threads; ++i) {
                QVERIFY((*column.Table)[i] == nullptr);
            }
        }
    }

    // Shows the window a second time and checks that the session and the panel are the same
    // objects as before, by address, with the same contents.
    void Show_Builds_Once()
    {
        QGroupBox* panel = ui::GroupBox_Track_Threads;
        const cSession* session = &Window->Form.Session();
        const int64_t frequency = session->Frequency;
        QCOMPARE(frequency, platform::Services().Performance_Frequency());
        // Later shows change nothing, whatever the processor count says by then.
        platform::cScoped_Services more_processors(Quiet_Services(9));
        Window->Form.hide();
        Window->Form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Window->Form));
        QCOMPARE(&Window->Form.Session(), session);
        QCOMPARE(session->Thread_Count, 3u);
        QCOMPARE(ui::GroupBox_Track_Threads, panel);
        QVERIFY(ui::Labels_Thread_XY[3] == nullptr);
        QCOMPARE(session->Frequency, frequency);
    }

    void Display_Writes()
    {
        cDisplay& display = Window->Form.Display();
        TForm_Main& form = Window->Form;
        const std::string long_text = "a caption much longer than the heading it replaces, 123";

        // AutoSize on: the label takes the text's size; off: the bounds stay, the text is cut.
        display.Set_Caption(run::Label_Time_Min.Name, long_text);
        QCOMPARE(form.Label_Time_Min->pos(), QPoint(1096, 0));
        QCOMPARE(form.Label_Time_Min->size(), form.Label_Time_Min->sizeHint());
        // 194 is the width of the heading's own bounds, so this proves that the label really grew
        // and did not just keep a matching size.
        QVERIFY(form.Label_Time_Min->width() > 194);
        display.Set_Caption(run::Label_Time_Last.Name, long_text);
        QCOMPARE(form.Label_Time_Last->geometry(), QRect(1096, 72, 201, 20));
        // The caption reads back in full although the fixed bounds cut it on screen.
        QCOMPARE(display.Caption(run::Label_Time_Last.Name), long_text);
        display.Set_Caption(run::Label_Time_Count.Name, "7");
        QCOMPARE(form.Label_Time_Count->text(), QString("7"));
        QCOMPARE(form.Label_Time_Count->size(), form.Label_Time_Count->sizeHint());

        // A long coordinates caption: the panel grows to the right to show it whole, and the
        // scroll area reaches its end; the label keeps its corner and its text.
        std::string coordinates;
        // Ten copies of 27 characters make 270. The label starts at x = 970 in a box 1900 wide, so
        // 930 pixels are there before the panel has to grow.
        for (int i = 0; i < 10; ++i) {
            coordinates += "X1(1): 3.711951327168e+16, ";
        }
        display.Set_Row_Caption(run::Labels_Thread_XY, 2, coordinates);
        cLabel* xy = ui::Labels_Thread_XY[2];
        // Row 2 lies at 20 + 2 * 20 = 60.
        QCOMPARE(xy->pos(), QPoint(970, 60));
        QCOMPARE(xy->text(), To_QString(coordinates));
        QVERIFY(xy->geometry().right() > 1900);
        // The box is shrunk by one pixel on each side, so the label must stay clear of its
        // outermost pixels too.
        QVERIFY(ui::GroupBox_Track_Threads->rect().adjusted(1, 1, -1, -1).contains(xy->geometry()));
        auto* scroll = form.findChild<QScrollArea*>();
        QTRY_COMPARE(scroll->horizontalScrollBar()->maximum(),
                     ui::GroupBox_Track_Threads->geometry().right() + 1 -
                         scroll->viewport()->width());

        display.Set_Row_Caption(run::Labels_Thread_Percent, 1, "37% (5%)");
        QCOMPARE(ui::Labels_Thread_Percent[1]->text(), QString("37% (5%)"));
        QCOMPARE(ui::Labels_Thread_Percent[1]->size(), ui::Labels_Thread_Percent[1]->sizeHint());
        // Rows the panel does not have are not written.
        display.Set_Row_Caption(run::Labels_Thread_Percent, 3, "x");
        display.Set_Row_Caption(run::Labels_Thread_Percent, 500, "x");

        // 0x123456 has a different value in each channel, so an exchange of red and blue would
        // show; black, grey and white look the same either way.
        for (uint32_t colour : {clLime, clBlack, clGray, 0x123456u, 0xFFFFFFu}) {
            display.Set_Row_Colour(2, colour);
            QCOMPARE(display.Row_Colour(2), colour);
            QCOMPARE(ui::Labels_Thread_Number_Busy[2]->palette().color(QPalette::Window),
                     QColor::fromRgb(colour));
        }

        // The series the controls ask for: the edit box's text, the mode of the radio buttons.
        QVERIFY(!form.Read_Request().Mode.has_value());
        form.Edit_Time_Count->setText("42");
        QCOMPARE(form.Read_Request().Runs_Text, std::string("42"));
        form.RadioButton_Intersections->setChecked(true);
        // An optional without a value is unequal to any mode, so this also checks that one is set.
        QVERIFY(form.Read_Request().Mode == cMode::Intersections);
        form.RadioButton_Lines->setChecked(true);
        QVERIFY(form.Read_Request().Mode == cMode::Lines);
    }

    // The time left lies on the panel's title line, right of the title and above the first row,
    // empty until a run writes it; its longest texts show whole and clear of the title.
    void Time_Left_Label()
    {
        cDisplay& display = Window->Form.Display();
        QGroupBox* box = ui::GroupBox_Track_Threads;
        cLabel* left = ui::Label_Time_Left;
        QVERIFY(left != nullptr);
        QCOMPARE(left->parentWidget(), box);
        QCOMPARE(left->text(), QString());
        // The title's rectangle is known only to the style, so the option that the box would paint
        // with is rebuilt here. It needs the title's text and the label among its sub-controls for
        // the style to place it.
        QStyleOptionGroupBox option;
        option.initFrom(box);
        option.text = box->title();
        option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        const QRect title = box->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                         QStyle::SC_GroupBoxLabel, box);
        for (const char* text :
             {"Осталось около 59 мин 59 с", "Осталось около 277777 ч 47 мин", "Выборка: 100%"}) {
            display.Set_Caption(run::Label_Time_Left.Name, text);
            QCOMPARE(display.Caption(run::Label_Time_Left.Name), std::string(text));
            const QRect bounds = left->geometry();
            QVERIFY(bounds.width() >= left->fontMetrics().horizontalAdvance(left->text()));
            QVERIFY(bounds.left() > title.right());
            // The label must start no further left than the time column and end above that
            // column's first row, so it cannot cover a row.
            QVERIFY(bounds.left() >= ui::Labels_Thread_Time[0]->x());
            QVERIFY(bounds.bottom() < ui::Labels_Thread_Time[0]->y());
            QVERIFY(box->rect().contains(bounds));
        }
        display.Set_Caption(run::Label_Time_Left.Name, "");
        QCOMPARE(left->text(), QString());
    }

    // The text columns show the group box's own background behind their text.
    void Text_Columns_Are_Transparent()
    {
        // The grab uses the box's own coordinates, the same as its labels' geometry, so pixels can
        // be looked up without mapping. Row 0 stands for each column.
        const QImage panel = ui::GroupBox_Track_Threads->grab().toImage();
        for (const cColumn_Look& column : Panel_Columns) {
            const QRect label = (*column.Table)[0]->geometry();
            // The label's top right corner holds no glyph; left of the label lies bare box.
            const QColor behind_text = panel.pixelColor(label.topRight());
            const QColor box = panel.pixelColor(label.left() - 3, label.top());
            if (column.Table == &ui::Labels_Thread_Number_Busy) {
                QCOMPARE(behind_text, QColor::fromRgb(clGray));
            } else {
                QCOMPARE(behind_text, box);
            }
        }
    }

    void Start_Without_Mode()
    {
        // The watcher is in place before the click, so a message box opened by the click would be
        // recorded. The short wait leaves time for one that appears late.
        cBox_Watcher watcher;
        QTest::mouseClick(Window->Form.Button_Start, Qt::LeftButton);
        QTest::qWait(50);
        QVERIFY(watcher.Seen.empty());
        QCOMPARE(Window->Form.Label_Deviation_Max->text(), QString("Макс. погрешность"));
        QCOMPARE(Window->Form.Label_Time_Count->text(), QString("Прошло запусков"));
        QCOMPARE(ui::Labels_Thread_Number_Busy[0]->text(), QString("1"));
        QVERIFY(All_Slots_Empty(Window->Form.Session()));
    }

    // Each text fails as a whole number in its own way. The last is about 10^11, far above
    // 4294967295, the largest unsigned value of 32 bits.
    void Bad_Number_Of_Runs_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("letters") << "abc";
        QTest::newRow("empty") << "";
        QTest::newRow("fraction") << "1.5";
        QTest::newRow("beyond 32 bits") << "99999999999";
    }

    void Bad_Number_Of_Runs()
    {
        QFETCH(QString, text);
        TForm_Main& form = Window->Form;
        // Without a mode the click starts nothing and shows no box, as Start_Without_Mode checks.
        // Choosing one leaves the text as the only reason for refusal.
        form.RadioButton_Lines->setChecked(true);
        form.Edit_Time_Count->setText(text);
        {
            // The watcher must exist before the click, because the click returns only after the
            // box has been closed.
            cBox_Watcher watcher;
            QTest::mouseClick(form.Button_Start, Qt::LeftButton); // returns once the box is closed
            // The size is compared first: QCOMPARE leaves the test on failure, so Seen[0] is read
            // only when it exists.
            QCOMPARE(watcher.Seen.size(), size_t(1));
            QCOMPARE(watcher.Seen[0].Text, "Число запусков «" + text + "» — нужно целое число");
            QCOMPARE(watcher.Seen[0].Icon, QMessageBox::NoIcon);
            QCOMPARE(watcher.Seen[0].Buttons, 1);
            QVERIFY(watcher.Seen[0].Modal);
        }
        // No run started, and the window goes on.
        QCOMPARE(form.Label_Deviation_Max->text(), QString("Макс. погрешность"));
        QVERIFY(All_Slots_Empty(form.Session()));
        // Zero is a whole number but asks for no runs, so the click must leave the heading as it
        // was. No watcher is alive here to deal with a box.
        form.Edit_Time_Count->setText("0");
        QTest::mouseClick(form.Button_Start, Qt::LeftButton);
        QCOMPARE(form.Label_Deviation_Max->text(), QString("Макс. погрешность"));
    }

    // The button raises the flag even with no run to stop. The expected values are cast to uint8_t
    // because QCOMPARE wants both sides of the same type.
    void Cancel_Between_Runs()
    {
        QCOMPARE(Window->Form.Session().Cancel_Flag.load(), uint8_t(0));
        QTest::mouseClick(Window->Form.Button_Cancel, Qt::LeftButton);
        QCOMPARE(Window->Form.Session().Cancel_Flag.load(), uint8_t(1));
    }

    // Closing frees the panel while the window object lives on, so its display can still be called
    // with the tables empty. In cleanup the destructor then meets a panel that is already gone.
    void Close_When_Idle()
    {
        QVERIFY(Window->Form.close());
        QVERIFY(!Window->Form.isVisible());
        QVERIFY(Panel_Freed());
        // Writes that come after the panel was freed are dropped.
        Window->Form.Display().Set_Row_Caption(run::Labels_Thread_Percent, 0, "x");
        Window->Form.Display().Set_Row_Colour(0, clLime);
    }

private:
    // Set in init and emptied in cleanup, so at most one window exists at a time.
    std::unique_ptr<cWindow> Window;
};

QTEST_MAIN(cForm_Main_Test)
#include "form_main_test.moc"
