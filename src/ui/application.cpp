#include "ui/application.h"

#include "platform/qt/handler_guard.h"
#include "platform/qt/message_boxes.h"
#include "run/run_search.h"
#include "ui/form_main.h"

#include <QApplication>

int Application_Main(int& argc, char** argv, const std::function<void(TForm_Main&)>& shown)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("linedrift"));
    try {
        platform::qt::cMessage_Boxes boxes;
        Intersection_Engine = cIntersection_Engine::Fast;
        TForm_Main form(&boxes);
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
