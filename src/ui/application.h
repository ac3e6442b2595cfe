#pragma once

#include <functional>

class TForm_Main;

// Stands the window's "MS Sans Serif" in with the nearest Linux font and makes it the default
// at 8 points; the program does it before its window is made (and so do tests of the layout).
void Install_Fonts();

// The program: the application object, the window, the event loop. Returns 0 in every case; an
// exception that reaches it is shown once in a box. `shown`, when given, is called with the
// window once it is shown, inside the same exception handling (tests drive the window with it).
int Application_Main(int& argc, char** argv, const std::function<void(TForm_Main&)>& shown = {});
