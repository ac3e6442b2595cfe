// Renders the window after one intersections run into the PNG named by the first argument. The
// window is first made as large as its client area's contents, so every caption shows whole. On
// a window system with a window manager the picture is the framed window as the screen shows it.
// With a second argument the run has «Анализ» checked, and the details window it opens is saved
// at its default size there, its worst cases' tab; a third names the PNG of its pictures' tab.

#include "platform/services.h"
#include "ui/application.h"
#include "ui/form_details.h"
#include "ui/form_main.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>
#include <string>

namespace {

QPixmap Framed_Window(QWidget& form)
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
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr,
                     "usage: linedrift-screenshot OUTPUT.png [DETAILS.png [PICTURES.png]]\n");
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    const QString details_output = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    const QString pictures_output = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    // No tone: the picture is all that is wanted.
    platform::cServices services = platform::Services();
    services.Beep = [](unsigned, unsigned) {};
    platform::cScoped_Services quiet(services);

    bool saved = false;
    int qt_argc = 1;
    ui::Application_Main(qt_argc, argv, [&](ui::TForm_Main& form) {
        // Time for the window manager to frame the window and for the window to size itself.
        QTimer::singleShot(1500, &form, [&] {
            form.RadioButton_Intersections->setChecked(true);
            form.CheckBox_Analysis->setChecked(!details_output.isEmpty());
            form.Button_Start->click(); // returns when the run is over
            // The details window comes back for its own picture.
            if (form.Details_Window() != nullptr) {
                form.Details_Window()->hide();
            }
            const QSize contents = form.Client_Area()->minimumSize();
            form.resize(contents.width(), contents.height());
            QTimer::singleShot(1500, &form, [&] {
                saved = Framed_Window(form).save(output, "PNG");
                ui::TForm_Details* details = form.Details_Window();
                if (details_output.isEmpty()) {
                    form.close();
                    return;
                }
                saved = saved && details != nullptr;
                if (!saved) {
                    form.close();
                    return;
                }
                details->show();
                details->move(form.x() + 40, form.y() + 40);
                details->raise();
                details->activateWindow();
                QTimer::singleShot(1500, &form, [&, details] {
                    saved = Framed_Window(*details).save(details_output, "PNG");
                    if (pictures_output.isEmpty()) {
                        form.close();
                        return;
                    }
                    details->Tabs->setCurrentIndex(1);
                    QTimer::singleShot(1000, &form, [&, details] {
                        saved = saved && Framed_Window(*details).save(pictures_output, "PNG");
                        form.close();
                    });
                });
            });
        });
    });
    if (!saved) {
        std::fprintf(stderr, "linedrift-screenshot: could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
