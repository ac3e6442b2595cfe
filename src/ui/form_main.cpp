#include "ui/form_main.h"

#include "platform/clock.h"
#include "platform/convert.h"
#include "platform/language.h"
#include "platform/qt/handler_guard.h"
#include "platform/qt/message_boxes.h"
#include "run/labels.h"
#include "run/question_check.h"
#include "run/run_search.h"
#include "ui/form_details.h"
#include "ui/track_panel.h"
#include "ui/translated.h"
#include "ui/truth_texts.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <stdexcept>

namespace ui {
using namespace run;
using namespace plot;

TForm_Main* Form_Main = nullptr;

namespace {

// The number of runs, read as the series reads it: a text it would refuse is refused here first,
// in the window's words.
void Check_Runs_Text(const std::string& text)
{
    try {
        platform::Str_To_Int(text);
    } catch (const platform::cConvert_Error&) {
        using platform::Translate;
        throw std::runtime_error(Translate("Число запусков") + (" «" + text + "»") +
                                 Translate(" — нужно ") + Translate("целое число"));
    }
}

inline constexpr int Form_Left = 241;
inline constexpr int Form_Top = 99;
inline constexpr int Form_Width = 1313;
inline constexpr int Form_Height = 706;
// CheckBox_Analysis: on the question's line, its right edge 8 pixels before RadioButton_Lines.
inline constexpr int Analysis_Right = 704;
inline constexpr int Analysis_Top = 86;
inline constexpr int Analysis_Height = 21;

QString Text(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// "MS Sans Serif" at a pixel height; where the face is missing the system's sans font stands in.
QFont Sans_Font(int pixel_size, bool bold)
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixel_size);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setItalic(false);
    return font;
}

// Every control's own font: height 16 pixels (12 points at 96 pixels per inch), bold.
QFont Control_Font()
{
    return Sans_Font(16, true);
}

cLabel* Make_Label(QWidget* parent, const cLabel_Heading& heading, QRect bounds, bool auto_size)
{
    auto* label = new cLabel(parent, auto_size);
    label->setObjectName(Text(heading.Name));
    label->setFont(Control_Font());
    label->setGeometry(bounds);
    label->Set_Caption(ui::Tr(heading.Heading));
    // The deviation labels stand 16 pixels apart, closer than the font's line: an opaque label
    // would paint over the bottoms of the letters of the one above. The window shows through.
    label->setAutoFillBackground(false);
    return label;
}

template <typename cControl>
cControl* Make_Control(QWidget* parent, const char* name, QRect bounds, const char* caption)
{
    auto* control = new cControl(ui::Tr(caption), parent);
    control->setObjectName(QString::fromUtf8(name));
    control->setFont(Control_Font());
    control->setGeometry(bounds);
    return control;
}

} // namespace

TForm_Main::TForm_Main(platform::qt::cMessage_Boxes* boxes) : Boxes(boxes), Window_Display(*this)
{
    setObjectName(QStringLiteral("Form_Main"));
    setWindowTitle(ui::Tr("Шурупель"));
    setFont(Sans_Font(11, false));

    // The client area scrolls when a control (the tracking panel) lies outside it.
    Scroll = new QScrollArea(this);
    Scroll->setFrameShape(QFrame::NoFrame);
    Scroll->setFocusPolicy(Qt::NoFocus); // tabbing visits the controls only
    Scroll->setWidgetResizable(true);
    Client = new QWidget;
    Client->setObjectName(QStringLiteral("Client_Area"));
    Scroll->setWidget(Client);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Scroll);

    // Creation order is stacking order: later controls lie on top.
    Label_Time_Min = Make_Label(Client, run::Label_Time_Min, {1096, 0, 194, 20}, true);
    Label_Time_Max = Make_Label(Client, run::Label_Time_Max, {1096, 24, 202, 20}, true);
    Label_Time_Count = Make_Label(Client, run::Label_Time_Count, {1096, 48, 149, 20}, true);
    Label_Time_Last = Make_Label(Client, run::Label_Time_Last, {1096, 72, 201, 20}, false);
    Label_Deviation_Max = Make_Label(Client, run::Label_Deviation_Max, {8, 0, 489, 20}, false);
    Label_X1_Deviation_Max =
        Make_Label(Client, run::Label_X1_Deviation_Max, {8, 16, 497, 20}, false);
    Label_Y1_Deviation_Max =
        Make_Label(Client, run::Label_Y1_Deviation_Max, {8, 32, 497, 20}, false);
    Label_X2_Deviation_Max =
        Make_Label(Client, run::Label_X2_Deviation_Max, {8, 48, 497, 20}, false);
    Label_Y2_Deviation_Max =
        Make_Label(Client, run::Label_Y2_Deviation_Max, {8, 64, 497, 20}, false);
    Button_Cancel = Make_Control<QPushButton>(Client, "Button_Cancel", {512, 8, 329, 65},
                                              "Отмена (можно кнопкой конт. меню)");
    Button_Start =
        Make_Control<QPushButton>(Client, "Button_Start", {872, 8, 217, 41}, "Множество запусков");
    Edit_Time_Count = Make_Control<QLineEdit>(Client, "Edit_Time_Count", {872, 56, 217, 28}, "1");
    RadioButton_Lines = Make_Control<QRadioButton>(Client, "RadioButton_Lines", {712, 88, 257, 17},
                                                   "Искать погр. уравн. прямой");
    RadioButton_Intersections = Make_Control<QRadioButton>(
        Client, "RadioButton_Intersections", {984, 88, 313, 17}, "Искать погр. пересечения прямых");
    // Both radio buttons lie directly on the client area and are auto-exclusive: one group,
    // neither selected at start.
    Question_Controls = ui::Create_Question_Controls(Client);
    // In the form's own font, ending where the strip ends, before RadioButton_Lines.
    CheckBox_Analysis = new QCheckBox(ui::Tr("Анализ"), Client);
    CheckBox_Analysis->setObjectName(QStringLiteral("CheckBox_Analysis"));
    CheckBox_Analysis->setToolTip(
        ui::Tr("Следующие прогоны ищут десять худших случаев с их точными значениями и "
               "строят графики; после каждого прогона открывается окно подробностей"));
    CheckBox_Analysis->adjustSize();
    CheckBox_Analysis->setGeometry(Analysis_Right - CheckBox_Analysis->width(), Analysis_Top,
                                   CheckBox_Analysis->width(), Analysis_Height);

    setTabOrder(Button_Cancel, Button_Start);
    setTabOrder(Button_Start, Edit_Time_Count);
    setTabOrder(Edit_Time_Count, RadioButton_Lines);
    setTabOrder(RadioButton_Lines, RadioButton_Intersections);
    setTabOrder(RadioButton_Intersections, Question_Controls.ComboBox_Precision);
    setTabOrder(Question_Controls.ComboBox_Precision, Question_Controls.Edit_Grid_Values);
    setTabOrder(Question_Controls.Edit_Grid_Values, Question_Controls.Edit_Grid_Step);
    setTabOrder(Question_Controls.Edit_Grid_Step, Question_Controls.ComboBox_Measure);
    setTabOrder(Question_Controls.ComboBox_Measure, CheckBox_Analysis);
    // The measure belongs to the intersections mode.
    connect(RadioButton_Intersections, &QRadioButton::toggled, this,
            [this](bool on) { ui::Enable_Measure(Question_Controls, on); });

    connect(Button_Cancel, &QPushButton::clicked, this, [this] { Button_CancelClick(); });
    connect(Button_Start, &QPushButton::clicked, this, [this] { Button_StartClick(); });

    Update_Client_Extent();
    move(Form_Left, Form_Top);
    resize(Form_Width, Form_Height);
    if (Boxes != nullptr) {
        Boxes->Set_Parent(this);
    }
}

TForm_Main::~TForm_Main()
{
    // The panel's labels die with this window; its tables must not point at them afterwards.
    if (ui::GroupBox_Track_Threads != nullptr && Client->isAncestorOf(ui::GroupBox_Track_Threads)) {
        ui::Destroy_Track_Panel();
    }
    if (Form_Main == this) {
        Form_Main = nullptr;
    }
}

void TForm_Main::FormShow()
{
    Run_Session = Make_Session();
    ui::Create_Track_Panel(*this);
}

void TForm_Main::Button_CancelClick()
{
    platform::qt::Guard([this] {
        if (Run_Session != nullptr) {
            run::Button_CancelClick(*Run_Session);
        }
    });
}

cSeries_Request TForm_Main::Read_Request() const
{
    cSeries_Request request;
    // The question first, before the number of runs: a bad one starts nothing.
    request.Question = ui::Read_Question_Controls(Question_Controls);
    if (RadioButton_Lines->isChecked()) {
        request.Mode = cMode::Lines;
    } else if (RadioButton_Intersections->isChecked()) {
        request.Mode = cMode::Intersections;
    }
    request.Runs_Text = Edit_Time_Count->text().toStdString();
    request.Engine = Intersection_Engine;
    if (CheckBox_Analysis->isChecked()) {
        // The worst ten and the analysis with the command line's defaults, or a plain run.
        request.Top_Count = 10;
        request.Analysis = cAnalysis_Options{};
    }
    return request;
}

void TForm_Main::Button_StartClick()
{
    if (Closing || Run_Session == nullptr) {
        return; // the window is closing (or was never shown): no new series
    }
    platform::qt::Guard([this] {
        // A Start during a run (dispatched by its event pumps) is refused before anything else
        // is looked at, and returns at once: the running run goes on as it was.
        if (Refuse_Start_During_Run(*Run_Session)) {
            return;
        }
        const cSeries_Request request = Read_Request();
        if (const auto refusal = Memory_Refusal_Shown(request, Run_Session->Thread_Count)) {
            throw std::runtime_error(*refusal);
        }
        Check_Runs_Text(request.Runs_Text);
        ++Start_Depth;
        Menu_Key.Set_Menus_Off(true); // the run polls the key as its cancel key
        struct cSeries_Scope {
            TForm_Main& Form;
            ~cSeries_Scope()
            {
                --Form.Start_Depth;
                Form.Menu_Key.Set_Menus_Off(Form.Start_Depth > 0);
            }
        } scope{*this};
        Details_Wanted = request.Analysis.has_value();
        run::Button_StartClick(Window_Display, *Run_Session, request);
    });
    if (Start_Depth == 0 && Closing) {
        // The run has wound down and nothing of it is left on the stack: close now, from the
        // event loop rather than from inside the button's click.
        QMetaObject::invokeMethod(
            this, [this] { close(); }, Qt::QueuedConnection);
    }
}

void TForm_Main::FormClose()
{
    ui::Destroy_Track_Panel();
}

void TForm_Main::Run_Details_Ready(const cRun_Details& details)
{
    for (size_t d = 0; d < details.Worker_Top.size(); ++d) {
        const std::vector<cTop_Case>& list = details.Worker_Top[d];
        const QString tip =
            list.empty() ? QString()
                         : QString::fromStdString(ui::Truth_Tooltip(list.front(), details.Mode));
        for (std::string_view table : {run::Labels_Thread_Deviation, run::Labels_Thread_XY}) {
            ui::cLabel_Table* labels = ui::Table_By_Name(table);
            if (labels != nullptr && d < labels->size() && (*labels)[d] != nullptr) {
                (*labels)[d]->setToolTip(tip);
            }
        }
    }
    if (!Details_Wanted || Closing) {
        return;
    }
    if (Form_Details == nullptr) {
        Form_Details = new TForm_Details(this);
    }
    Form_Details->Show_Details(details);
    Form_Details->show();
    Form_Details->raise();
    // The results the user asked for: their table takes the keys.
    Form_Details->activateWindow();
}

QWidget* TForm_Main::Client_Area() const
{
    return Client;
}

cLabel* TForm_Main::Label_By_Name(std::string_view name) const
{
    const std::array<cLabel*, 9> labels{
        Label_Time_Min,         Label_Time_Max,         Label_Time_Count,
        Label_Time_Last,        Label_Deviation_Max,    Label_X1_Deviation_Max,
        Label_Y1_Deviation_Max, Label_X2_Deviation_Max, Label_Y2_Deviation_Max};
    // The panel's label of the time left exists while the panel does.
    if (name == run::Label_Time_Left.Name) {
        return ui::Label_Time_Left;
    }
    const QString wanted = Text(name);
    const auto found = std::find_if(labels.begin(), labels.end(), [&](const cLabel* label) {
        return label->objectName() == wanted;
    });
    return found == labels.end() ? nullptr : *found;
}

cDisplay& TForm_Main::Display()
{
    return Window_Display;
}

bool TForm_Main::Context_Menu_Key_Down() const
{
    return Menu_Key.Down();
}

bool TForm_Main::Close_Pending() const
{
    return Closing && Start_Depth > 0;
}

void TForm_Main::After_Events()
{
    if (Close_Pending()) {
        run::Button_CancelClick(*Run_Session);
    }
}

void TForm_Main::Update_Client_Extent()
{
    QRect extent;
    for (QObject* child : Client->children()) {
        if (auto* widget = qobject_cast<QWidget*>(child)) {
            extent = extent.united(widget->geometry());
        }
    }
    Client->setMinimumSize(extent.right() + 1, extent.bottom() + 1);
}

void TForm_Main::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!Shown) {
        Shown = true;
        platform::qt::Guard([this] { FormShow(); });
        // A window manager tells the frame's size some time after the first show.
        for (int delay : {0, 100, 300, 1000}) {
            QTimer::singleShot(delay, this, [this] { Apply_Outer_Size(); });
        }
    }
}

void TForm_Main::Apply_Outer_Size()
{
    // Width and height are the outer size; once the window system has told the frame's size,
    // the client area is made smaller by it.
    if (Outer_Size_Applied) {
        return;
    }
    const QSize frame = frameGeometry().size() - geometry().size();
    if (frame.width() <= 0 && frame.height() <= 0) {
        return;
    }
    Outer_Size_Applied = true;
    resize(Form_Width - frame.width(), Form_Height - frame.height());
    move(Form_Left, Form_Top);
}

namespace {

// Qt keeps one Tab stop per exclusive radio group: it takes the Tab focus from every button of
// the group but the selected one. Here every radio button is a Tab stop of its own.
bool Takes_Tab_Focus(const QWidget* widget)
{
    const Qt::FocusPolicy policy = widget->focusPolicy();
    if ((policy & Qt::TabFocus) == Qt::TabFocus) {
        return true;
    }
    const auto* radio = qobject_cast<const QRadioButton*>(widget);
    return radio != nullptr && radio->autoExclusive() &&
           (policy & Qt::ClickFocus) == Qt::ClickFocus;
}

} // namespace

bool TForm_Main::focusNextPrevChild(bool next)
{
    // Tab and Shift+Tab follow the tab order through every control, both radio buttons included.
    QWidget* current = focusWidget();
    if (current == nullptr) {
        return QWidget::focusNextPrevChild(next);
    }
    for (QWidget* widget = next ? current->nextInFocusChain() : current->previousInFocusChain();
         widget != current;
         widget = next ? widget->nextInFocusChain() : widget->previousInFocusChain()) {
        if (Takes_Tab_Focus(widget) && widget->window() == this && widget->isVisibleTo(this) &&
            widget->isEnabled() && widget->focusProxy() == nullptr) {
            widget->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            Scroll->ensureWidgetVisible(widget);
            return true;
        }
    }
    return false;
}

void TForm_Main::closeEvent(QCloseEvent* event)
{
    if (platform::qt::Modal_Box_Open()) {
        // A box of the interface thread (a refusal, an exception) is open, maybe with a run on
        // the stack below it: hold the close and carry it out once that box is closed.
        event->ignore();
        if (!Close_Held) {
            Close_Held = true;
            platform::qt::When_Modal_Boxes_Closed(this, [this] {
                Close_Held = false;
                close();
            });
        }
        return;
    }
    if (Start_Depth > 0) {
        // A run is in progress on the stack below this event: cancel it, let its workers wind
        // down while every label still exists, and close when the Start handler has returned.
        event->ignore();
        if (!Closing) {
            Closing = true;
            run::Button_CancelClick(*Run_Session);
            if (Boxes != nullptr) {
                Boxes->Answer_All();
            }
        }
        return;
    }
    Closing = true;
    platform::qt::Guard([this] { FormClose(); });
    if (Form_Details != nullptr) {
        Form_Details->close();
    }
    event->accept();
}

} // namespace ui
