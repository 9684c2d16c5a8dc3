// Marlowen: a photo album floating on the desktop as an open book.

#include <QApplication>
#include <memory>

#include "book/form1.h"
#include "state/program.h"
#include "shell/about_box.h"
#include "shell/start.h"

int main(int argc, char* argv[])
{
    marlowen::GiveBigBuffersBack();
    // The book places and shapes its own windows, which Wayland does not
    // allow: unless the user chose a platform, run on X11 (XWayland there).
#if defined(Q_OS_LINUX)
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
#endif
    QApplication qapp(argc, argv);
    QApplication::setApplicationName("Marlowen");
    QApplication::setOrganizationName("Brisvane");
    // The launcher's name, so that the desktop matches the windows to it.
    QGuiApplication::setDesktopFileName("net.brisvane.marlowen");
    QApplication::setQuitOnLastWindowClosed(false);

    marlowen::Program app;
    app.ShowAbout = [](QWidget* owner) { marlowen::frmAbout::ShowModal(owner); };
    // The book makes its turn layer and its setups window.
    marlowen::Form1 form1(app);
    // Its size, place, settings and each album's spread, as last left.
    form1.RememberBetweenRuns();
    for (const QString& arg : QApplication::arguments().mid(1))
        app.arguments.push_back(arg.toStdString());

    // The splash shows the book when it closes; if another application is
    // brought to the front first it ends the program instead. Meanwhile the
    // first spread is prepared.
    const std::unique_ptr<marlowen::frmSplash> splash = marlowen::OpenSplash(form1);
    return QApplication::exec();
}
