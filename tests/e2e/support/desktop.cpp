// A stand-in desktop for the end-to-end tests: a full-screen checkerboard
// that stays at the bottom and writes every click it receives to a file, so
// a test can tell that a click went through a see-through window.
//
// usage: e2e-desktop CLICKLOG

#include <QApplication>
#include <QGuiApplication>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace {

class Desktop : public QWidget {
public:
    explicit Desktop(QString log)
        : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint), log_(std::move(log))
    {
        setWindowTitle("e2e-desktop");
        setGeometry(QApplication::primaryScreen()->geometry());
    }

    // Squares of 16 pixels: green where (x/16 + y/16) is even, yellow where odd.
    static QColor PatternAt(int x, int y)
    {
        return ((x / 16 + y / 16) % 2 == 0) ? QColor(40, 160, 60) : QColor(230, 200, 40);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        for (int y = 0; y < height(); y += 16)
            for (int x = 0; x < width(); x += 16)
                p.fillRect(x, y, 16, 16, PatternAt(x, y));
    }

    void mousePressEvent(QMouseEvent* e) override
    {
        QFile f(log_);
        if (f.open(QIODevice::Append | QIODevice::Text)) {
            const QPoint g = e->globalPosition().toPoint();
            f.write(QString("click %1 %2\n").arg(g.x()).arg(g.y()).toUtf8());
        }
    }

private:
    QString log_;
};

// A window manager keeps a window of the desktop's type below every other
// window, whatever is clicked, as a real desktop is. The type is set before
// the window is mapped, when the window manager reads it.
void MarkAsDesktop(QWidget& w)
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return;
    xcb_connection_t* c = x11->connection();
    auto atom = [c](const char* name) {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, strlen(name), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
        free(r);
        return a;
    };
    const xcb_atom_t type = atom("_NET_WM_WINDOW_TYPE");
    const xcb_atom_t desktopType = atom("_NET_WM_WINDOW_TYPE_DESKTOP");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(w.winId()), type, XCB_ATOM_ATOM, 32, 1,
                        &desktopType);
    xcb_flush(c);
}

}  // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    Desktop desktop(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString("/dev/null"));
    MarkAsDesktop(desktop);
    desktop.show();
    return QApplication::exec();
}
