// Renders the window after one lines run into the PNG named by the first argument.

#include "platform/services.h"
#include "ui/application.h"
#include "ui/form_main.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: linedrift-screenshot OUTPUT.png\n");
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    // No tone: the picture is all that is wanted.
    platform::cServices services = platform::Services();
    services.Beep = [](unsigned, unsigned) {};
    platform::cScoped_Services quiet(services);

    bool saved = false;
    int qt_argc = 1;
    Application_Main(qt_argc, argv, [&](TForm_Main& form) {
        QTimer::singleShot(100, &form, [&] {
            form.RadioButton_Lines->setChecked(true);
            form.Button_Start->click(); // returns when the run is over
            saved = form.grab().save(output, "PNG");
            form.close();
        });
    });
    if (!saved) {
        std::fprintf(stderr, "linedrift-screenshot: could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
