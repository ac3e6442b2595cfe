#include "ui/track_panel.h"

#include "run/labels.h"
#include "ui/form_main.h"
#include "ui/translated.h"

#include <QApplication>
#include <QGroupBox>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <algorithm>

namespace ui {
using namespace run;

QGroupBox* GroupBox_Track_Threads = nullptr;
cLabel_Table Labels_Thread_Number_Busy{};
cLabel_Table Labels_Thread_Begin_End_Discrete{};
cLabel_Table Labels_Thread_Part_Size{};
cLabel_Table Labels_Thread_Percent{};
cLabel_Table Labels_Thread_Time{};
cLabel_Table Labels_Thread_Deviation{};
cLabel_Table Labels_Thread_XY{};
cLabel* Label_Time_Left = nullptr;

namespace {

struct cColumn {
    std::string_view Name;
    cLabel_Table* Table;
    int Left;
    int Width;
};

// The seven columns in order, with their Left and creation Width; every label is created 100 high.
const std::array<cColumn, 7> Columns{{
    {run::Labels_Thread_Number_Busy, &Labels_Thread_Number_Busy, 10, 20},
    {run::Labels_Thread_Begin_End_Discrete, &Labels_Thread_Begin_End_Discrete, 40, 60},
    {run::Labels_Thread_Part_Size, &Labels_Thread_Part_Size, 290, 0},
    {run::Labels_Thread_Percent, &Labels_Thread_Percent, 540, 0},
    {run::Labels_Thread_Time, &Labels_Thread_Time, 610, 0},
    {run::Labels_Thread_Deviation, &Labels_Thread_Deviation, 760, 0},
    {run::Labels_Thread_XY, &Labels_Thread_XY, 970, 0},
}};

// The default font of a new control, set as the widget's own so that it does not follow the
// window's font.
QFont Own_Default_Font()
{
    QFont font = QApplication::font();
    font.setResolveMask(QFont::AllPropertiesResolved);
    return font;
}

// Where the group box's style draws its title, in the box's coordinates.
QRect Title_Bounds(const QGroupBox& box)
{
    QStyleOptionGroupBox option;
    option.initFrom(&box);
    option.text = box.title();
    option.textAlignment = box.alignment();
    option.lineWidth = 1;
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    return box.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel,
                                       &box);
}

// Never more rows than the tables hold.
unsigned Row_Count(TForm_Main& owner)
{
    return std::min<unsigned>(owner.Session().Thread_Count, Max_Threads);
}

// Where each column's labels stand now: at least at their own Left, further right where the
// column before holds a wider caption. Columns only move right, like the box only grows, so the
// panel does not jump about while a run rewrites its captions.
std::array<int, Columns.size()> Column_Lefts{};
// Label_Time_Left's least left edge: clear of the group box's title.
int Time_Left_Least_Left = 0;

// Grows the group box, right and down, so that it contains `label` whole, and the window's
// client area with it. Never shrinks.
void Grow_Box_To(TForm_Main& Owner, const QWidget& label)
{
    // Room beyond the last label: on the right as much as left of the first column, below a
    // little more than the group box's frame.
    constexpr int Right_Margin = 10;
    constexpr int Bottom_Margin = 4;
    QGroupBox* box = GroupBox_Track_Threads;
    const QRect bounds = label.geometry();
    const int width = std::max(box->width(), bounds.right() + 1 + Right_Margin);
    const int height = std::max(box->height(), bounds.bottom() + 1 + Bottom_Margin);
    if (width != box->width() || height != box->height()) {
        box->resize(width, height);
        Owner.Update_Client_Extent();
    }
}

// The right edge of the widest caption of column `c`, one past its last pixel.
int Column_Right(size_t c)
{
    int right = 0;
    for (const cLabel* label : *Columns[c].Table) {
        if (label != nullptr) {
            right = std::max(right, label->geometry().right() + 1);
        }
    }
    return right;
}

// Moves every column after `c` that its neighbour's captions would reach into: each starts at
// least Column_Gap after the widest caption of the column before it.
void Place_Columns_After(TForm_Main& Owner, size_t c)
{
    constexpr int Column_Gap = 10;
    for (size_t next = c + 1; next < Columns.size(); ++next) {
        const int wanted = Column_Right(next - 1) + Column_Gap;
        if (wanted <= Column_Lefts[next]) {
            return; // this column stays, and so do the ones after it
        }
        Column_Lefts[next] = wanted;
        for (cLabel* label : *Columns[next].Table) {
            if (label != nullptr) {
                label->move(wanted, label->y());
                Grow_Box_To(Owner, *label);
            }
        }
        if (Columns[next].Table == &Labels_Thread_Time && Label_Time_Left != nullptr) {
            Label_Time_Left->move(std::max(wanted, Time_Left_Least_Left), Label_Time_Left->y());
            Grow_Box_To(Owner, *Label_Time_Left);
        }
    }
}

} // namespace

cLabel_Table* Table_By_Name(std::string_view name)
{
    for (const cColumn& column : Columns) {
        if (column.Name == name) {
            return column.Table;
        }
    }
    return nullptr;
}

void Create_Track_Panel(TForm_Main& Owner)
{
    GroupBox_Track_Threads = new QGroupBox(Owner.Client_Area());
    GroupBox_Track_Threads->setFont(Own_Default_Font());
    GroupBox_Track_Threads->setObjectName(QStringLiteral("GroupBox_Track_Threads"));
    GroupBox_Track_Threads->setTitle(ui::Tr(Track_Panel_Caption));
    GroupBox_Track_Threads->setGeometry(10, 110, 1900, 560);
    for (size_t c = 0; c < Columns.size(); ++c) {
        Column_Lefts[c] = Columns[c].Left;
    }

    const unsigned rows = Row_Count(Owner);
    for (unsigned i = 0; i < rows; ++i) {
        const int top = 20 + 20 * static_cast<int>(i);
        for (const cColumn& column : Columns) {
            auto* label = new cLabel(GroupBox_Track_Threads, true);
            (*column.Table)[i] = label;
            const bool number = column.Table == &Labels_Thread_Number_Busy;
            QFont font = Own_Default_Font();
            if (number) {
                font.setBold(true);
                font.setPixelSize(16); // 12 points at 96 pixels per inch
            }
            label->setFont(font);
            label->setObjectName(
                QString::fromUtf8(column.Name.data(), static_cast<qsizetype>(column.Name.size())) +
                QString::number(i));
            label->setGeometry(column.Left, top, column.Width, 100);
            label->Set_Caption(number ? QString::number(i + 1) : QStringLiteral("-"));
            // The text columns show the group box behind their text; the number label is
            // opaque, its background being the worker's state.
            label->setAutoFillBackground(number);
            if (number) {
                label->Set_Colour(clGray);
                QPalette text = label->palette();
                text.setColor(QPalette::WindowText, QColor(255, 0, 0));
                label->setPalette(text);
            }
        }
    }
    // Above the time column, or further right when the title reaches past it; on the title's
    // line, above the first row. Shows the group box behind its text, as the text columns do.
    constexpr int Title_Gap = 24;
    const QRect title = Title_Bounds(*GroupBox_Track_Threads);
    Time_Left_Least_Left = title.right() + 1 + Title_Gap;
    Label_Time_Left = new cLabel(GroupBox_Track_Threads, true);
    Label_Time_Left->setObjectName(
        QString::fromUtf8(run::Label_Time_Left.Name.data(),
                          static_cast<qsizetype>(run::Label_Time_Left.Name.size())));
    Label_Time_Left->setFont(Own_Default_Font());
    Label_Time_Left->setAutoFillBackground(false);
    Label_Time_Left->move(std::max(Column_Lefts[4], Time_Left_Least_Left), title.top());
    Label_Time_Left->Set_Caption(QString());
    for (unsigned i = 0; i < rows; ++i) {
        for (const cColumn& column : Columns) {
            Fit_Track_Panel(Owner, *(*column.Table)[i]);
        }
    }
    // Made while the window is being shown: show them explicitly.
    GroupBox_Track_Threads->show();
    Owner.Update_Client_Extent();
}

void Fit_Track_Panel(TForm_Main& Owner, const cLabel& label)
{
    if (GroupBox_Track_Threads == nullptr || label.parentWidget() != GroupBox_Track_Threads) {
        return;
    }
    for (size_t c = 0; c + 1 < Columns.size(); ++c) {
        const cLabel_Table& table = *Columns[c].Table;
        if (std::find(table.begin(), table.end(), &label) != table.end()) {
            Place_Columns_After(Owner, c);
            break;
        }
    }
    Grow_Box_To(Owner, label);
}

void Destroy_Track_Panel()
{
    // Every entry past the panel's rows is null, so sweeping all of them frees the same labels
    // and stays right whatever the session's Thread_Count.
    for (unsigned i = 0; i < Max_Threads; ++i) {
        for (const cColumn& column : Columns) {
            delete (*column.Table)[i];
            (*column.Table)[i] = nullptr;
        }
    }
    delete Label_Time_Left;
    Label_Time_Left = nullptr;
    delete GroupBox_Track_Threads;
    GroupBox_Track_Threads = nullptr;
}

} // namespace ui
