#pragma once

#include "core/question.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace ui {
using namespace core;

// The question's controls in the strip left of RadioButton_Lines: the precision's combo box and
// the grid's N and D, each after a short caption, in the form's own 8-point font.
struct cQuestion_Controls {
    QLabel* Label_Precision = nullptr;
    QComboBox* ComboBox_Precision = nullptr; // "64 бит" (index 0, at start), "53 бит"
    QLabel* Label_Grid_Values = nullptr;
    QLineEdit* Edit_Grid_Values = nullptr; // "60" at start
    QLabel* Label_Grid_Step = nullptr;
    QLineEdit* Edit_Grid_Step = nullptr; // "2160000" at start
    QLabel* Label_Measure = nullptr;
    // «Расхождение формул» (index 0, at start), «Погрешность формулы 1», «... 2»; enabled only
    // while the intersections mode is chosen, and showing the deviation while it is disabled.
    QComboBox* ComboBox_Measure = nullptr;
};

// Builds them on `client`, left to right, and leaves them last in its creation order.
cQuestion_Controls Create_Question_Controls(QWidget* client);

// Enables the measure's combo box for the intersections mode; any other mode disables it and
// shows the deviation (the only measure of the lines mode).
void Enable_Measure(const cQuestion_Controls& controls, bool intersections);

// The question the controls ask (the measure only while its combo box is enabled). Throws
// std::invalid_argument whose message, in the window's Russian, names the control's caption,
// quotes the bad text and says what the control takes.
cQuestion Read_Question_Controls(const cQuestion_Controls& controls);

} // namespace ui
