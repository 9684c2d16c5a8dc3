// Shows the splash as the program does at start and reports on stdout what
// happens: "splash", then "book" when the splash hands over to the book
// (a plain stand-in window here), "book stays" a second later if the program
// is still running, and "end" when the program ends.
//
// With --other it is another application instead: a plain window that takes
// the foreground and stays until it is ended. With --about it shows the about
// box modally over a stand-in owner and says "about" while it shows and
// "closed" once it has closed.
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "shell/about_box.h"
#include "shell/splash_window.h"

namespace {

void Say(const char* what)
{
    std::printf("%s\n", what);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // As in the program: it ends when it says so, not when a window closes.
    QApplication::setQuitOnLastWindowClosed(false);
    if (argc > 1 && QByteArray(argv[1]) == "--other") {
        QLabel other(QStringLiteral("another application"));
        other.setWindowTitle(QStringLiteral("another application"));
        other.setGeometry(20, 20, 200, 80);
        other.show();
        other.activateWindow();
        Say("other");
        return app.exec();
    }

    if (argc > 1 && QByteArray(argv[1]) == "--about") {
        QLabel owner(QStringLiteral("setups stand-in"));
        owner.setGeometry(0, 0, 300, 200);
        owner.show();
        QTimer::singleShot(0, [&] {
            QTimer::singleShot(300, [] { Say("about"); });
            marlowen::frmAbout::ShowModal(&owner);
            Say("closed");
            QTimer::singleShot(300, &app, &QCoreApplication::quit);
        });
        return app.exec();
    }

    std::unique_ptr<QLabel> book;
    auto splash = std::make_unique<marlowen::frmSplash>([&] {
        book = std::make_unique<QLabel>(QStringLiteral("the book"));
        book->setWindowTitle(QStringLiteral("book stand-in"));
        book->resize(200, 100);
        book->show();
        Say("book");
        QTimer::singleShot(1000, &app, [&app] {
            Say("book stays");
            app.quit();
        });
    });
    Say("splash");
    const int rc = app.exec();
    Say("end");
    return rc;
}
