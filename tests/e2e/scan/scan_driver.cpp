// Opens the scanner over a stand-in setups window, as the "Scan" menu item
// does, and reports on stdout what a script cannot see from outside:
//   "buttons SX SY CX CY"  screen centres of "Scan" and of "OK"/"Stop"
//   "notice X Y W H"       where "Please wait" shows on the screen
//   "window ID"            the scanner's window
//   "scanning"             when a scan has started
//   "counting B J G"       while scanning, whenever the counters change
//   "idle N B J G"         when a scan has ended: album entries and the counters
//   "closed accepted|rejected N"  when the window has closed
// Usage: scan_driver ROOT
#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <cstdio>

#include "platform/twips.h"
#include "scan/form5.h"

namespace {

void Say(const QString& what)
{
    std::printf("%s\n", qPrintable(what));
    std::fflush(stdout);
}

QPoint Centre(const QWidget* w)
{
    return w->mapToGlobal(w->rect().center());
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: scan_driver ROOT\n");
        return 2;
    }

    marlowen::ProgramState state;
    QWidget setups;
    setups.setWindowTitle(QStringLiteral("Marlowen - Setups"));
    setups.setGeometry(40, 40, 396, 326);
    // The album list as the setups window shows it.
    auto* list = new QListView(&setups);
    list->setModel(&state.albumList);
    list->setGeometry(230, 10, 156, 300);
    setups.show();

    QTimer::singleShot(200, [&] {
        marlowen::Form5 form(&setups, state, argv[1]);
        marlowen::MoveWindow(&form, marlowen::WindowLeft(&setups) + 1000, marlowen::WindowTop(&setups) + 1000);

        // Reports the window's state whenever it changes.
        QTimer watch;
        bool wasScanning = false;
        QString counted;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (form.Scanning() == wasScanning) {
                const QString now = QStringLiteral("%1 %2 %3").arg(form.qtf[0]->text(), form.qtf[1]->text(), form.qtf[2]->text());
                if (wasScanning && now != counted)
                    Say(QStringLiteral("counting ") + now);
                counted = now;
                return;
            }
            wasScanning = form.Scanning();
            if (wasScanning)
                Say(QStringLiteral("scanning"));
            else
                Say(QStringLiteral("idle %1 %2 %3 %4")
                        .arg(state.albumList.ListCount())
                        .arg(form.qtf[0]->text(), form.qtf[1]->text(), form.qtf[2]->text()));
        });
        watch.start(20);
        // Once the window is on the screen, drawn at once, says where its
        // controls are.
        QTimer ready;
        QObject::connect(&ready, &QTimer::timeout, [&] {
            if (!form.windowHandle() || !form.windowHandle()->isExposed())
                return;
            ready.stop();
            form.repaint();
            const QPoint scan = Centre(form.Scan), command = Centre(form.Command1);
            Say(QStringLiteral("buttons %1 %2 %3 %4").arg(scan.x()).arg(scan.y()).arg(command.x()).arg(command.y()));
            const QRect notice(form.Label1[1]->mapToGlobal(QPoint(0, 0)), form.Label1[1]->size());
            Say(QStringLiteral("notice %1 %2 %3 %4").arg(notice.x()).arg(notice.y()).arg(notice.width()).arg(notice.height()));
            Say(QStringLiteral("window %1").arg(form.winId()));
        });
        ready.start(20);

        const int result = form.exec();
        Say(QStringLiteral("closed %1 %2")
                .arg(result == QDialog::Accepted ? "accepted" : "rejected")
                .arg(state.albumList.ListCount()));
        QTimer::singleShot(100, &app, &QCoreApplication::quit);
    });
    return app.exec();
}
