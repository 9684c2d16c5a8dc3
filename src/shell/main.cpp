// Marlowen: a photo album floating on the desktop as an open book.

#include <QApplication>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "book/form1.h"
#include "state/program.h"
#include "shell/about_box.h"
#include "shell/start.h"

int main(int argc, char* argv[])
{
    // Help, the version and wrong usage are answered before any window is
    // made, without a display.
    const marlowen::CommandLine line = marlowen::ReadCommandLine(std::vector<std::string>(argv, argv + argc));
    switch (line.action) {
    case marlowen::CommandLine::Action::Help:
        std::fputs(marlowen::UsageText().c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    case marlowen::CommandLine::Action::Version:
        std::fputs(marlowen::VersionText().c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    case marlowen::CommandLine::Action::WrongUsage:
        std::fprintf(stderr, "marlowen: %s\n%s", line.problem.c_str(), marlowen::UsageText().c_str());
        return 2;
    case marlowen::CommandLine::Action::Run:
        break;
    }

    marlowen::GiveBigBuffersBack();
    // The book places and shapes its own windows, which Wayland does not
    // allow: unless the user chose a platform, run on X11 (XWayland there).
#if defined(Q_OS_LINUX)
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
#endif
    // The toolkit sees only its own options: a name is never taken for one.
    std::vector<std::string> toolkitArguments = line.toolkitArguments;
    std::vector<char*> toolkitArgv;
    for (std::string& arg : toolkitArguments)
        toolkitArgv.push_back(arg.data());
    toolkitArgv.push_back(nullptr);
    int toolkitArgc = static_cast<int>(toolkitArguments.size());
    QApplication qapp(toolkitArgc, toolkitArgv.data());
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
    app.arguments = line.names;

    // The splash shows the book when it closes; if another application is
    // brought to the front first it ends the program instead. Meanwhile the
    // first spread is prepared.
    const std::unique_ptr<marlowen::frmSplash> splash = marlowen::OpenSplash(form1);
    return QApplication::exec();
}
