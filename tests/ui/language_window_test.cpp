// The window in English: after runs of both modes with their analysis, no caption, title,
// tooltip, table cell or hover text of the main window or the details window is left in Russian;
// its refusals speak English too, in boxes with their OK button.

#include "support/window_fixture.h"
#include "ui/form_details.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <memory>

using namespace run;
using namespace ui;

namespace {

// True at the first UTF-16 unit from U+0400 to U+04FF, the Cyrillic block. Quotes and dashes lie
// outside it: « is U+00AB, so an English refusal quoting «abc» passes.
bool Russian(const QString& text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x0400 && c.unicode() <= 0x04FF) {
            return true;
        }
    }
    return false;
}

// Every text a widget and its children show the user, each named by its widget.
QStringList Texts_Of(QWidget* window)
{
    QStringList texts;
    // Empty texts are dropped here, so the size of the list counts real texts only. The widget's
    // name in front is what a failure message later points to.
    const auto add = [&texts](const QWidget* widget, const QString& text) {
        if (!text.isEmpty()) {
            texts << widget->objectName() + ": " + text;
        }
    };
    // The search goes through all levels of children but leaves out the window itself, so the
    // window is put in front by hand; without that its title would go unchecked.
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    for (QWidget* widget : widgets) {
        add(widget, widget->windowTitle());
        add(widget, widget->toolTip());
        add(widget, Text_Of(widget));
        if (auto* box = qobject_cast<QGroupBox*>(widget)) {
            add(widget, box->title());
        }
        if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            // Goes through the whole list, not just the chosen item, so entries seen only in the
            // opened list are checked too.
            for (int i = 0; i < combo->count(); ++i) {
                add(widget, combo->itemText(i));
            }
        }
        if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
            for (int i = 0; i < tabs->count(); ++i) {
                add(widget, tabs->tabText(i));
            }
        }
        if (auto* table = qobject_cast<QTableWidget*>(widget)) {
            for (int c = 0; c < table->columnCount(); ++c) {
                // Needs a header item in every column: Qt returns null for a column that was never
                // given one. Cells differ: an empty cell has no item and is skipped.
                add(widget, table->horizontalHeaderItem(c)->text());
                for (int r = 0; r < table->rowCount(); ++r) {
                    if (const QTableWidgetItem* item = table->item(r, c)) {
                        add(widget, item->text());
                        add(widget, item->toolTip());
                    }
                }
            }
        }
        // A picture's hover texts, every few pixels over it.
        if (auto* picture = dynamic_cast<ui::cPicture_Widget*>(widget)) {
            // Samples a grid of points 5 pixels apart: a picture of 100 by 50 pixels is asked at
            // 20 × 10 = 200 points. The same hover text is added once for each point that hits it.
            for (int y = 0; y < picture->height(); y += 5) {
                for (int x = 0; x < picture->width(); x += 5) {
                    if (const auto hit = picture->Hit_At({x, y})) {
                        add(widget, To_QString(hit->Text));
                    }
                }
            }
        }
    }
    return texts;
}

// The lower bound on the count keeps the loop from passing on a window that shows almost nothing.
// A failed check leaves only this helper, so the calling test goes on, though Qt Test has recorded
// the failure.
void Expect_English(QWidget* window)
{
    const QStringList texts = Texts_Of(window);
    QVERIFY(texts.size() > 20);
    for (const QString& text : texts) {
        QVERIFY2(!Russian(text), qPrintable(text));
    }
}

} // namespace

class cLanguage_Window_Test : public QObject {
    Q_OBJECT

public:
    // Before QApplication and Qt Test's watchdog thread, which reads the environment.
    static void initMain() { platform::Prepare_Language(platform::cLanguage::English); }

private slots:
    // The language is chosen before the window is built, so captions set during construction are
    // already English. If the window is never exposed, the check fails and Qt Test skips the test
    // function.
    void init()
    {
        platform::Use_Language(platform::cLanguage::English);
        Window = std::make_unique<cWindow>(4);
        QVERIFY(QTest::qWaitForWindowExposed(&Window->Form));
    }
    // The window is gone before the language changes back, so no live window sees the switch.
    void cleanup()
    {
        Window.reset();
        platform::Use_Language(platform::cLanguage::Russian);
    }

    // Looks at the idle window first, then runs both modes in the same window, so the second pass
    // also meets whatever the first run left behind.
    void Every_Caption_After_Runs_Is_English()
    {
        TForm_Main& form = Window->Form;
        QCOMPARE(form.windowTitle(), QString("Shurupel"));
        QCOMPARE(form.Label_Deviation_Max->text(), QString("Max. deviation"));
        Expect_English(&form);

        form.Question_Controls.Edit_Grid_Values->setText("8");
        form.CheckBox_Analysis->setChecked(true);
        for (QRadioButton* mode : {form.RadioButton_Lines, form.RadioButton_Intersections}) {
            mode->setChecked(true);
            QTest::mouseClick(form.Button_Start, Qt::LeftButton); // returns when the run is over
            // Shows that the run wrote its rows; otherwise the check below would only look at the
            // captions from before the run.
            QVERIFY(ui::Labels_Thread_Deviation[0]->text().startsWith("Max. dev.: "));
            Expect_English(&form);
            TForm_Details* details = form.Details_Window();
            QVERIFY(details != nullptr);
            // Pictures and table rows must exist, or there would be no hover texts and cells to
            // look through.
            QVERIFY(!details->Pictures().empty());
            QVERIFY(details->Table_Top->rowCount() >= 1);
            Expect_English(details);
        }
    }

    void Refusals_Are_English_With_Their_Ok()
    {
        TForm_Main& form = Window->Form;
        form.RadioButton_Lines->setChecked(true);
        form.Edit_Time_Count->setText("abc");
        {
            cBox_Watcher watcher;
            QTest::mouseClick(form.Button_Start, Qt::LeftButton);
            QCOMPARE(watcher.Seen.size(), size_t(1));
            QCOMPARE(watcher.Seen[0].Text, QString("Number of runs «abc» — needs a whole number"));
            QCOMPARE(watcher.Seen[0].Buttons, 1);
        }
        // The number of runs is valid again and 101 is one past the upper limit, so this refusal
        // can only be about the grid.
        form.Edit_Time_Count->setText("1");
        form.Question_Controls.Edit_Grid_Values->setText("101");
        {
            cBox_Watcher watcher(false);
            QString ok;
            // Set up before the click on Start, because that click returns only once the box is
            // answered. The button's text is read before the box is clicked away.
            After(form, 50, [&] {
                for (QMessageBox* box : cBox_Watcher::Visible_Boxes()) {
                    ok = box->button(QMessageBox::Ok)->text();
                    cBox_Watcher::Click_Ok(box);
                }
            });
            QTest::mouseClick(form.Button_Start, Qt::LeftButton);
            QCOMPARE(watcher.Seen.size(), size_t(1));
            QCOMPARE(watcher.Seen[0].Text,
                     QString("Values per axis: «101» — needs a whole number from 2 to 100"));
            // A button's text may carry an ampersand that marks its shortcut letter; "&OK" becomes
            // "OK" here.
            QCOMPARE(ok.remove('&'), QString("OK"));
        }
    }

private:
    // Filled by init() and emptied by cleanup(), so each test function starts with a window of its
    // own.
    std::unique_ptr<cWindow> Window;
};

QTEST_MAIN(cLanguage_Window_Test)
#include "language_window_test.moc"
