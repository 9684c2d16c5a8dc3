// Shows the splash as the program does at start and reports on stdout what
// happens: "splash", then "book" when the splash hands over to the book
// (a plain stand-in window here), "book stays" a second later if the program
// is still running, and "end" when the program ends.
//
// With --other it is another application instead: a plain window that takes
// the foreground and stays until it is ended. With --about it shows the about
// box modally over a stand-in owner and says "about ID" (its window) once it
// is on the screen, "key NAME" for each key that reaches it while it shows,
// and "closed" once it has closed.
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QTimer>
#include <QWindow>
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

// Says which keys reach the about box while it shows.
class KeyLog : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const QWidget* box = QApplication::activeModalWidget();
            if (box && box->isVisible() && watched == box->windowHandle())
                Say(qPrintable(QStringLiteral("key ") +
                               QKeySequence(static_cast<QKeyEvent*>(event)->key()).toString()));
        }
        return false;
    }
};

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
        KeyLog keys;
        app.installEventFilter(&keys);
        // Once the box is on the screen, drawn at once, says which window
        // it is.
        QTimer shown;
        QObject::connect(&shown, &QTimer::timeout, [&] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box || !box->windowHandle() || !box->windowHandle()->isExposed())
                return;
            shown.stop();
            box->repaint();
            Say(qPrintable(QStringLiteral("about %1").arg(box->winId())));
        });
        QTimer::singleShot(0, [&] {
            shown.start(20);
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
