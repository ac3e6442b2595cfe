#include "ui/question_controls.h"

#include "core/question_texts.h"
#include "run/question_check.h"
#include "ui/translated.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <algorithm>
#include <stdexcept>
#include <string>

namespace ui {
using namespace core;
using namespace run;

namespace {

// The strip runs from x 8 to about 700 between the radio buttons' top (88) and the panel (110);
// its right end stays free for one more check box.
constexpr int Strip_Top = 86;
constexpr int Control_Height = 21;

constexpr int Caption_Gap = 4;  // between a caption and its control
constexpr int Control_Gap = 10; // between a control and the next caption

// A combo box as wide as its widest item with the style's frame and arrow (its own size hint
// keeps room for more characters than the strip has).
int Combo_Width(const QComboBox* combo)
{
    int widest = 0;
    for (int i = 0; i < combo->count(); ++i) {
        widest = std::max(widest, combo->fontMetrics().horizontalAdvance(combo->itemText(i)));
    }
    QStyleOptionComboBox option;
    option.initFrom(combo);
    return combo->style()
        ->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(widest, Control_Height), combo)
        .width();
}

// An edit box as wide as its widest valid text, with the frame's margins.
int Edit_Width(const QLineEdit* edit, const char* widest)
{
    return edit->fontMetrics().horizontalAdvance(QString::fromUtf8(widest)) + 10;
}

// A caption at `left`, its text's size, centred on the controls' line; returns its right edge.
QLabel* Make_Caption(QWidget* client, const char* name, const char* text, int& left)
{
    auto* label = new QLabel(ui::Tr(text), client);
    label->setObjectName(QString::fromUtf8(name));
    label->adjustSize();
    label->move(left, Strip_Top + (Control_Height - label->height()) / 2);
    left += label->width() + Caption_Gap;
    return label;
}

template <typename cControl> void Place(cControl* control, const char* name, int width, int& left)
{
    control->setObjectName(QString::fromUtf8(name));
    control->setGeometry(left, Strip_Top, width, Control_Height);
    left += width + Control_Gap;
}

// The window's own words for a refused question, after the control's caption: the text as typed
// and what the control takes («Значений по оси: «101» — нужно целое число от 2 до 100»).
std::string Russian_Message(const cQuestion_Error& error, const QLabel& caption)
{
    using platform::Translate;
    std::string text =
        caption.text().toStdString() + " «" + error.Text + "»" + Translate(" — нужно ");
    if (error.Field == cQuestion_Field::Precision) {
        return text + Translate("64 или 53");
    }
    text += Translate("целое число от ") + std::to_string(error.Low) + Translate(" до ") +
            std::to_string(error.High);
    if (error.Field == cQuestion_Field::Step) {
        text += " (" + std::to_string(error.Values) +
                Translate(" значений по оси × шаг — не больше ") +
                std::to_string(cGrid::Max_Extent) + ")";
    }
    return text;
}

} // namespace

cQuestion_Controls Create_Question_Controls(QWidget* client)
{
    // Left to right from x 8, each caption as wide as its text in the form's font.
    cQuestion_Controls controls;
    int left = 8;
    controls.Label_Precision = Make_Caption(client, "Label_Precision", "Точность:", left);
    controls.ComboBox_Precision = new QComboBox(client);
    controls.ComboBox_Precision->addItem(ui::Tr("64 бит"), 64);
    controls.ComboBox_Precision->addItem(ui::Tr("53 бит"), 53);
    // Each control as wide as its widest choice or valid text, so that the measure's fits in the
    // strip too.
    Place(controls.ComboBox_Precision, "ComboBox_Precision",
          Combo_Width(controls.ComboBox_Precision), left);
    controls.Label_Grid_Values =
        Make_Caption(client, "Label_Grid_Values", "Значений по оси:", left);
    controls.Edit_Grid_Values = new QLineEdit(QStringLiteral("60"), client);
    Place(controls.Edit_Grid_Values, "Edit_Grid_Values",
          Edit_Width(controls.Edit_Grid_Values, "100"), left);
    controls.Label_Grid_Step = Make_Caption(client, "Label_Grid_Step", "Шаг сетки:", left);
    controls.Edit_Grid_Step = new QLineEdit(QStringLiteral("2160000"), client);
    Place(controls.Edit_Grid_Step, "Edit_Grid_Step",
          Edit_Width(controls.Edit_Grid_Step, "1073741824"), left);
    controls.Label_Measure = Make_Caption(client, "Label_Measure", Text_Measure.Source, left);
    controls.ComboBox_Measure = new QComboBox(client);
    for (cMeasure measure : {cMeasure::Deviation, cMeasure::Error_1, cMeasure::Error_2}) {
        controls.ComboBox_Measure->addItem(ui::Tr(Measure_Text(measure)),
                                           static_cast<int>(measure));
    }
    Place(controls.ComboBox_Measure, "ComboBox_Measure", Combo_Width(controls.ComboBox_Measure),
          left);
    Enable_Measure(controls, false);
    return controls;
}

void Enable_Measure(const cQuestion_Controls& controls, bool intersections)
{
    if (!intersections) {
        controls.ComboBox_Measure->setCurrentIndex(0);
    }
    controls.ComboBox_Measure->setEnabled(intersections);
}

cQuestion Read_Question_Controls(const cQuestion_Controls& controls)
{
    const std::string precision =
        std::to_string(controls.ComboBox_Precision->currentData().toInt());
    const std::string values = controls.Edit_Grid_Values->text().toStdString();
    const std::string step = controls.Edit_Grid_Step->text().toStdString();
    const auto question = Read_Question({precision, values, step});
    if (const auto* error = std::get_if<cQuestion_Error>(&question)) {
        const QLabel* caption =
            error->Field == cQuestion_Field::Precision ? controls.Label_Precision
            : error->Field == cQuestion_Field::Values  ? controls.Label_Grid_Values
                                                       : controls.Label_Grid_Step;
        throw std::invalid_argument(Russian_Message(*error, *caption));
    }
    cQuestion asked = std::get<cQuestion>(question);
    if (controls.ComboBox_Measure->isEnabled()) {
        asked.Measure = static_cast<cMeasure>(controls.ComboBox_Measure->currentData().toInt());
    }
    return asked;
}

} // namespace ui
