#pragma once

#include <functional>

namespace ui {

class TForm_Main;

// The program: the application object, the window, the event loop. Returns 0 in every case; an
// exception that reaches it is shown once in a box. `shown`, when given, is called with the
// window once it is shown, inside the same exception handling (tests drive the window with it).
int Application_Main(int& argc, char** argv, const std::function<void(TForm_Main&)>& shown = {});

// The window's fonts, as Application_Main sets them before the window is made: the sans that
// stands in for the face the sizes were laid out for, and the default font of new controls.
void Install_Fonts();

} // namespace ui
