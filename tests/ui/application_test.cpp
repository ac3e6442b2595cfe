// The entry point as the program runs it: the window closed in the middle of a series ends the
// program with 0, and so does an exception that reaches the entry point, shown once in a box.
// Each case runs Application_Main, which owns its QApplication, so this program has its own main.

#include "support/window_fixture.h"
#include "ui/application.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <cstdio>
#include <stdexcept>

using namespace run;
using namespace ui;

namespace {

int Passed = 0;
int Failed = 0;

void Check(bool condition, const char* what)
{
    if (condition) {
        ++Passed;
    } else {
        ++Failed;
        std::printf("FAIL: %s\n", what);
    }
}

// Clicks OK in every box that appears, counting them and keeping the last text; lives as long
// as the application object.
struct cBox_Count {
    int Boxes = 0;
    QString Last_Text;
};

void Answer_Boxes(cBox_Count& count)
{
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [&count] {
        for (QMessageBox* box : cBox_Watcher::Visible_Boxes()) {
            if (!box->property("counted").toBool()) {
                box->setProperty("counted", true);
                ++count.Boxes;
                count.Last_Text = box->text();
            }
            cBox_Watcher::Click_Ok(box);
        }
    });
    timer->start(10);
}

void Close_During_A_Series(char* program)
{
    int argc = 1;
    char* argv[] = {program, nullptr};
    bool fast_engine = false;
    bool close_refused = false;
    bool slots_empty = false;
    QString runs_done;
    const int result = Application_Main(argc, argv, [&](TForm_Main& form) {
        fast_engine = form.Intersection_Engine == cIntersection_Engine::Fast;
        // Cancelled intersections runs end at once with the reference sweep.
        form.Intersection_Engine = cIntersection_Engine::Reference;
        form.RadioButton_Intersections->setChecked(true);
        form.Edit_Time_Count->setText("5");
        QTimer::singleShot(0, &form, [&form, &close_refused, &runs_done, &slots_empty] {
            QTimer::singleShot(100, &form,
                               [&form, &close_refused] { close_refused = !form.close(); });
            form.Button_Start->click(); // the series, until the close has cancelled it
            runs_done = form.Label_Time_Count->text();
            slots_empty = All_Slots_Empty(form.Session());
        });
    });
    Check(result == 0, "the program ends with 0 after a close during a run");
    Check(fast_engine, "the window runs intersections with the fast engine");
    Check(close_refused, "the close waits for the run");
    Check(runs_done == "1", "no further run of the series after the close");
    Check(ui::GroupBox_Track_Threads == nullptr, "the panel was freed");
    Check(slots_empty, "no worker is left");
    Check(Form_Main == nullptr, "no window is left");
}

void Exception_At_The_Entry_Point(char* program, bool standard)
{
    int argc = 1;
    char* argv[] = {program, nullptr};
    cBox_Count count;
    const int result = Application_Main(argc, argv, [&](TForm_Main&) {
        Answer_Boxes(count);
        if (standard) {
            throw std::runtime_error("broken start");
        }
        throw 42;
    });
    Check(result == 0, "the program ends with 0 after an exception");
    Check(count.Boxes == 1, "the exception is shown once");
    Check(count.Last_Text == (standard ? "broken start" : ""),
          "a std::exception shows its message, anything else an empty one");
    Check(ui::GroupBox_Track_Threads == nullptr, "the window was freed with its panel");
}

} // namespace

int main(int, char** argv)
{
    platform::cScoped_Services services(Quiet_Services(3));
    Close_During_A_Series(argv[0]);
    Exception_At_The_Entry_Point(argv[0], true);
    Exception_At_The_Entry_Point(argv[0], false);
    std::printf("%d passed, %d failed\n", Passed, Failed);
    return Failed == 0 ? 0 : 1;
}
