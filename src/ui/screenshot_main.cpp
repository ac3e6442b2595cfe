// Renders the window after one intersections run into the PNG named by the first argument. The
// window is first made as large as its client area's contents, so every caption shows whole. On
// a window system with a window manager the picture is the framed window as the screen shows it.

#include "platform/services.h"
#include "ui/application.h"
#include "ui/form_main.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <string>

namespace {

QPixmap Framed_Window(TForm_Main& form)
{
    QScreen* screen = form.screen();
    const QRect frame = form.frameGeometry();
    if (QGuiApplication::platformName() == QStringLiteral("xcb") && screen != nullptr &&
        frame != form.geometry()) {
        // The root window holds the frame the window manager drew.
        return screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    }
    return form.grab();
}

} // namespace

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
        // Time for the window manager to frame the window and for the window to size itself.
        QTimer::singleShot(1500, &form, [&] {
            form.RadioButton_Intersections->setChecked(true);
            form.Button_Start->click(); // returns when the run is over
            const QSize contents = form.Client_Area()->minimumSize();
            form.resize(contents.width(), contents.height());
            QTimer::singleShot(1500, &form, [&] {
                saved = Framed_Window(form).save(output, "PNG");
                form.close();
            });
        });
    });
    if (!saved) {
        std::fprintf(stderr, "linedrift-screenshot: could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
