#include "ui/application.h"

#include "platform/language.h"
#include "platform/memory.h"
#include "platform/qt/handler_guard.h"
#include "platform/qt/message_boxes.h"
#include "run/run_search.h"
#include "ui/form_main.h"

#include <QApplication>
#include <QFont>
#include <QStringList>

namespace ui {
using namespace run;

// The window's fonts were laid out for "MS Sans Serif", which Linux has not: a condensed sans of
// about its width keeps the captions within their fixed bounds. New controls default to it at
// 8 points (11 pixels at 96 pixels per inch), like the window's own font.
void Install_Fonts()
{
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("DejaVu Sans Condensed"),
                                QStringLiteral("Liberation Sans Narrow"),
                                QStringLiteral("DejaVu Sans")});
    QFont default_font(QStringLiteral("MS Sans Serif"));
    default_font.setStyleHint(QFont::SansSerif);
    default_font.setPixelSize(11);
    QApplication::setFont(default_font);
}

int Application_Main(int& argc, char** argv, const std::function<void(TForm_Main&)>& shown)
{
    // Before QApplication, which starts threads that may read the environment.
    platform::Prepare_Language(platform::Language_From_Environment());
    // The idle window gives back what a run's workers freed.
    platform::Return_Freed_Memory_Promptly();
    platform::Bound_Thread_Memory();
    QApplication application(argc, argv);
    // QApplication took every locale category from the environment; numbers keep their '.'.
    platform::Set_Locale_From_Environment();
    QApplication::setApplicationName(QStringLiteral("linedrift"));
    // The installed desktop entry, so that a desktop shows the window with its name and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.linedrift.linedrift"));
    Install_Fonts();
    try {
        platform::qt::cMessage_Boxes boxes;
        TForm_Main form(&boxes);
        form.Intersection_Engine = cIntersection_Engine::Fast;
        Form_Main = &form;
        form.show();
        if (shown) {
            shown(form);
        }
        QApplication::exec();
    } catch (const std::exception& error) {
        platform::qt::Show_Exception(error.what());
    } catch (...) {
        platform::qt::Show_Exception("");
    }
    return 0;
}

} // namespace ui
