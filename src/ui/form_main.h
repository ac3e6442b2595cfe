#pragma once

#include "platform/qt/context_menu_key.h"
#include "run/series_request.h"
#include "run/session.h"
#include "ui/label.h"
#include "ui/question_controls.h"
#include "ui/window_display.h"

#include <QWidget>
#include <memory>
#include <string_view>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;

namespace platform::qt {
class cMessage_Boxes;
}

namespace run {
struct cRun_Details;
}

namespace ui {
using namespace core;
using namespace run;

class TForm_Details;

// The main window: fourteen controls at fixed pixel bounds on a client area that scrolls when
// the tracking panel lies outside it, and the four handlers. A run lives inside
// Button_StartClick, whose polling lets the window handle its events in the middle of it.
class TForm_Main : public QWidget {
public:
    // `boxes`, when given, is the message-box service whose worker boxes this window shows and
    // answers when it closes during a run.
    explicit TForm_Main(platform::qt::cMessage_Boxes* boxes = nullptr);
    ~TForm_Main() override;
    TForm_Main(const TForm_Main&) = delete;
    TForm_Main& operator=(const TForm_Main&) = delete;

    QPushButton* Button_Cancel;
    QPushButton* Button_Start;
    cLabel* Label_Time_Min;
    cLabel* Label_Time_Max;
    cLabel* Label_Time_Count;
    QLineEdit* Edit_Time_Count;
    cLabel* Label_Time_Last;
    cLabel* Label_Deviation_Max;
    cLabel* Label_X1_Deviation_Max;
    cLabel* Label_Y1_Deviation_Max;
    cLabel* Label_X2_Deviation_Max;
    cLabel* Label_Y2_Deviation_Max;
    QRadioButton* RadioButton_Lines;
    QRadioButton* RadioButton_Intersections;
    // The question of the next Start: precision and grid (tab orders after the radio buttons).
    ui::cQuestion_Controls Question_Controls;
    // «Анализ», at the strip's right end (tab order after the question's controls): checked, the
    // next series computes each run's worst ten and its analysis and shows them in Form_Details.
    QCheckBox* CheckBox_Analysis;
    // The engine of the intersections mode of the next Start (the entry point picks the fast
    // one).
    cIntersection_Engine Intersection_Engine = cIntersection_Engine::Reference;

    void FormShow();
    void Button_CancelClick();
    void Button_StartClick();
    void FormClose();

    // The area the controls and the tracking panel are placed on (the form's client area).
    QWidget* Client_Area() const;
    // A label of the form by its name (and the panel's Label_Time_Left while it exists), or null.
    cLabel* Label_By_Name(std::string_view name) const;
    // What the run control writes through.
    cDisplay& Display();
    // The session of the window's runs, made when the window is first shown.
    cSession& Session() const { return *Run_Session; }
    bool Has_Session() const { return Run_Session != nullptr; }
    // The series the window's controls ask for now. Throws for a question that is not valid.
    cSeries_Request Read_Request() const;
    bool Context_Menu_Key_Down() const;

    // The window was asked to close during a run and closes when the Start handler returns.
    bool Close_Pending() const;
    // Called by the display after every event pump: while a close is pending, every pump
    // re-asserts the cancel.
    void After_Events();

    // The run's end: the panel rows' worst cases show their truths in tooltips and, when the
    // series asked for them, the details window opens (or is raised) with the run's details.
    void Run_Details_Ready(const cRun_Details& details);
    // The details window, or null while none was opened.
    TForm_Details* Details_Window() const { return Form_Details; }

    // The client area grows with what lies on it, so the scroll bars reach every control.
    void Update_Client_Extent();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void Apply_Outer_Size();

    QScrollArea* Scroll;
    QWidget* Client;
    platform::qt::cMessage_Boxes* Boxes;
    platform::qt::cContext_Menu_Key Menu_Key;
    cWindow_Display Window_Display;
    std::unique_ptr<cSession> Run_Session;
    bool Shown = false;
    bool Outer_Size_Applied = false;
    int Start_Depth = 0;
    bool Closing = false;
    bool Close_Held = false;     // a close waits for a box of the interface thread
    bool Details_Wanted = false; // the running series was started with CheckBox_Analysis checked
    TForm_Details* Form_Details = nullptr;
};

// The one window, set by the entry point while it exists.
extern TForm_Main* Form_Main;

} // namespace ui
