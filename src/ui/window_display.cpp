/*
 * Carries the run control's calls over to the main window's widgets. Labels are looked up by name
 * on each call, through the form or through the panel's tables, and no label pointer is kept, so
 * the panel may be built or freed between calls. When the lookup finds nothing, a write does
 * nothing and a read returns an empty text or a default colour.
 */
#include "ui/window_display.h"

#include "run/labels.h"
#include "ui/form_main.h"
#include "ui/track_panel.h"

#include <QCoreApplication>

namespace ui {
using namespace run;

namespace {

// Null for an unknown table, for a row beyond the table's size and for a row without a worker,
// whose entry is null. Callers need only this one test.
cLabel* Row_Label(std::string_view table, unsigned row)
{
    ui::cLabel_Table* labels = ui::Table_By_Name(table);
    if (labels == nullptr || row >= labels->size()) {
        return nullptr;
    }
    return (*labels)[row];
}

} // namespace

// Only a reference is held, so the form must outlive this object.
cWindow_Display::cWindow_Display(TForm_Main& form) : Form(form) {}

void cWindow_Display::Set_Caption(std::string_view label, const std::string& text)
{
    if (cLabel* target = Form.Label_By_Name(label)) {
        target->Set_Caption(QString::fromStdString(text));
    }
}

std::string cWindow_Display::Caption(std::string_view label)
{
    const cLabel* target = Form.Label_By_Name(label);
    return target == nullptr ? std::string() : target->text().toStdString();
}

void cWindow_Display::Set_Row_Caption(std::string_view table, unsigned row, const std::string& text)
{
    if (cLabel* target = Row_Label(table, row)) {
        target->Set_Caption(QString::fromStdString(text));
        // A worst case's truth belongs to the caption it was shown with.
        if (table == run::Labels_Thread_Deviation || table == run::Labels_Thread_XY) {
            target->setToolTip(QString());
        }
        // Must come after the new caption is set, because the columns are placed by the width of
        // the text now shown.
        ui::Fit_Track_Panel(Form, *target);
    }
}

uint32_t cWindow_Display::Row_Colour(unsigned row)
{
    const cLabel* target = Row_Label(run::Labels_Thread_Number_Busy, row);
    return target == nullptr ? clBlack : target->Colour();
}

void cWindow_Display::Set_Row_Colour(unsigned row, uint32_t colour)
{
    if (cLabel* target = Row_Label(run::Labels_Thread_Number_Busy, row)) {
        target->Set_Colour(colour);
    }
}

void cWindow_Display::Process_Messages()
{
    // Event handlers run inside this call, so the window's state may have changed by the time it
    // returns. After_Events follows once they have finished.
    QCoreApplication::processEvents();
    Form.After_Events();
}

bool cWindow_Display::Context_Menu_Key_Down()
{
    return Form.Context_Menu_Key_Down();
}

uint32_t cWindow_Display::Text_Colour(std::string_view label)
{
    const cLabel* target = Form.Label_By_Name(label);
    return target == nullptr ? clWindowText : target->Text_Colour();
}

void cWindow_Display::Set_Text_Colour(std::string_view label, uint32_t colour)
{
    if (cLabel* target = Form.Label_By_Name(label)) {
        target->Set_Text_Colour(colour);
    }
}

uint32_t cWindow_Display::Row_Text_Colour(std::string_view table, unsigned row)
{
    const cLabel* target = Row_Label(table, row);
    return target == nullptr ? clWindowText : target->Text_Colour();
}

void cWindow_Display::Set_Row_Text_Colour(std::string_view table, unsigned row, uint32_t colour)
{
    if (cLabel* target = Row_Label(table, row)) {
        target->Set_Text_Colour(colour);
    }
}

void cWindow_Display::Run_Details_Ready(const cRun_Details& details)
{
    Form.Run_Details_Ready(details);
}

bool cWindow_Display::Closing()
{
    return Form.Close_Pending();
}

} // namespace ui
