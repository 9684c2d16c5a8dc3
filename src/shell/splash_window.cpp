#include "shell/splash_window.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

#include "platform/blits.h"
#include "platform/twips.h"
#include "shell/shell_common.h"

namespace marlowen {

namespace {

constexpr QRgb kNameGrey = 0xFF666666u;  // &H00666666
constexpr ColorRef kShadowColour = RGB(50, 50, 40);
constexpr std::int32_t kShadowOffsetX = 8;
constexpr std::int32_t kShadowOffsetY = 10;

QImage CapturePrimaryScreen(const QRect& area)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    const QPixmap grabbed = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    if (grabbed.isNull())
        return {};
    QImage copy = grabbed.toImage();
    // On a scaled screen the grab comes in device pixels.
    if (copy.size() != area.size())
        copy = copy.scaled(area.size());
    return copy.convertToFormat(QImage::Format_RGB32);
}

// A label showing a picture of the art folder at its natural size; empty and
// hidden while the picture is missing.
void ShowArt(QLabel* label, const char* name)
{
    const QPixmap picture = LoadArt(name);
    if (picture.isNull()) {
        label->hide();
        return;
    }
    label->setPixmap(picture);
    label->resize(picture.size());
}

void SetTextColours(QLabel* label, QRgb text, QRgb back)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgb(text));
    palette.setColor(QPalette::Window, QColor::fromRgb(back));
    label->setPalette(palette);
    label->setAutoFillBackground(true);
}

}  // namespace

frmSplash::frmSplash(std::function<void()> showBook, std::function<void()> endProgram,
                     ScreenCapture capture)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      showBook_(std::move(showBook)),
      endProgram_(std::move(endProgram)),
      capture_(capture ? std::move(capture) : ScreenCapture(CapturePrimaryScreen))
{
    setWindowTitle(QStringLiteral("Marlowen"));
    BuildControls();
    Form_Load();
}

void frmSplash::BuildControls()
{
    // Positions and sizes in pixels (the design's twips at 15 per pixel).
    p = new Canvas(this);
    p->move(0, 0);
    p->SetBackColor(0xFF000000u);

    pM = new QWidget(p);
    pM->setGeometry(16, 16, 573, 441);
    QPalette panel = pM->palette();
    panel.setColor(QPalette::Window, panel.color(QPalette::Base));
    pM->setPalette(panel);
    pM->setAutoFillBackground(true);

    const std::optional<QCursor> nameCursor = NameCursor();

    Picture2 = new QLabel(pM);
    Picture2->move(8, 8);
    ShowArt(Picture2, "logo.png");

    Picture1 = new QLabel(pM);
    Picture1->move(336, 136);
    ShowArt(Picture1, "illustration.png");

    Label2 = new QLabel(QStringLiteral("Marlowen"), pM);
    Label2->setGeometry(16, 192, 328, 39);
    Label2->setAlignment(Qt::AlignCenter);
    Label2->setFont(NamedFont("Bookman Old Style", 20.25, true, true));
    SetTextColours(Label2, kNameGrey, 0xFFFFFFFFu);
    Label2->adjustSize();

    Label1 = new QLabel(pM);
    Label1->setGeometry(40, 120, 280, 13);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setFont(NamedFont("Verdana", 8.25));
    SetTextColours(Label1, kNameGrey, 0xFFFFFFFFu);

    if (nameCursor) {
        Picture2->setCursor(*nameCursor);
        Label2->setCursor(*nameCursor);
        Label1->setCursor(*nameCursor);
    }

    Command1 = new QPushButton(QStringLiteral("Close"), pM);
    Command1->setGeometry(8, 408, 73, 25);
    Command1->setFont(NamedFont("Verdana", 8.25));
    // Enter and Space both press the focused button, as on any desktop.
    Command1->setAutoDefault(true);
    connect(Command1, &QPushButton::clicked, this, &frmSplash::Command1_Click);

    Timer1 = new Timer(pM);
    Timer1->SetInterval(100);
    connect(Timer1, &Timer::Tick, this, &frmSplash::Timer1_Timer);

    Timer2 = new Timer(this);
    Timer2->SetInterval(5000);
    connect(Timer2, &Timer::Tick, this, &frmSplash::Timer2_Timer);
}

void frmSplash::Form_Load()
{
    Timer2->SetEnabled(true);

    ShadowMargin = 16;
    p->SetSize(pM->width() + 2 * ShadowMargin, pM->height() + 2 * ShadowMargin);
    pM->move(RoundHalfEven(p->ScaleWidth() / 2.0 - pM->width() / 2.0),
             RoundHalfEven(p->ScaleHeight() / 2.0 - pM->height() / 2.0));

    // The window is exactly as large as the backdrop.
    resize(TwipsToPixelsX(TwipsPerPixelX() * p->ScaleWidth()),
           TwipsToPixelsY(TwipsPerPixelY() * p->ScaleHeight()));

    ShowWithShadow();

    Label1->setText(CopyrightLine());
    Label1->adjustSize();
    Timer1->SetEnabled(true);
}

QPoint frmSplash::CentredPosition() const
{
    return {RoundHalfEven(ScreenWidthTwips() / 2 / TwipsPerPixelX() - width() / 2.0),
            RoundHalfEven(ScreenHeightTwips() / 2 / TwipsPerPixelY() - height() / 2.0)};
}

void frmSplash::ShowWithShadow()
{
    if (closed_)
        return;
    // Staying on top comes with the window's flags.
    if (!placed_) {
        // The start-up window opens centred and takes the foreground. It is
        // not on the screen yet, so the copy is taken before it shows: a
        // window manager that keeps windows on the screen would park a
        // window moved off it in a corner, where it stays for as long as
        // the splash lasts, and a click meant for "Close" would land on the
        // desktop and end the program.
        move(CentredPosition());
        DoEvents();
        if (closed_)
            return;
        PaintBackdrop(static_cast<float>((p->ScaleWidth() - pM->width()) / 2.0), kShadowColour, kShadowOffsetX,
                      kShadowOffsetY);
        show();
        activateWindow();
        placed_ = true;
        OwnWindow = winId();
        return;
    }
    show();

    const double left = RoundHalfEven(WindowLeft(this));
    const double top = RoundHalfEven(WindowTop(this));

    // Off the screen for a moment, so that the windows it covered repaint
    // before the copy is taken.
    MoveWindow(this, ScreenWidthTwips() + 100, ScreenHeightTwips() + 100);
    DoEvents();
    if (closed_)
        return;

    PaintBackdrop(static_cast<float>((p->ScaleWidth() - pM->width()) / 2.0), kShadowColour, kShadowOffsetX,
                  kShadowOffsetY);
    MoveWindow(this, left, top);
    OwnWindow = winId();
}

void frmSplash::PaintBackdrop(float margin, ColorRef colour, std::int32_t offsetX, std::int32_t offsetY)
{
    // The copy comes from where a centred splash lies, wherever this one is.
    const QPoint origin = CentredPosition();
    const int copyWidth = p->ScaleWidth();
    const int copyHeight = p->ScaleHeight();
    QImage& drawing = p->Drawing();
    const QImage screen = capture_(QRect(origin, QSize(copyWidth, copyHeight)));
    if (!screen.isNull())
        BitBlt(drawing, 0, 0, copyWidth, copyHeight, screen, 0, 0);

    ShadowSpec spec;
    spec.Left = spec.Top = spec.Depth = RoundToInt(margin);
    spec.Width = RoundToInt(p->ScaleWidth() - 2.0 * margin - 1 - offsetX);
    spec.Height = RoundToInt(p->ScaleHeight() - 2.0 * margin - 1 - offsetY);
    spec.Radius = 0;
    spec.Enabled = -1;
    spec.OffsetX = offsetX;
    spec.OffsetY = offsetY;
    SplitColor(colour, spec.Red, spec.Green, spec.Blue);

    PixelBuffer pixels(reinterpret_cast<std::uint32_t*>(drawing.bits()), drawing.width(), drawing.height(),
                       drawing.bytesPerLine() / 4);
    DrawShadow(pixels, spec);
    p->Refresh();
}

void frmSplash::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        hadForeground_ = true;
    QWidget::changeEvent(event);
}

void frmSplash::Timer1_Timer()
{
    if (closed_)
        return;
    if (isActiveWindow()) {
        hadForeground_ = true;
        return;
    }
    // Only a foreground taken away counts: where no window manager hands the
    // foreground around, the splash never had it and waits for its timer.
    if (!hadForeground_)
        return;
    if (formStyle_ == 1) {
        // Repaint the backdrop over what is now behind, unless a drag may be
        // going on.
        if (!(QGuiApplication::mouseButtons() & Qt::LeftButton))
            ShowWithShadow();
        return;
    }
    CloseAndEndProgram();
}

void frmSplash::Timer2_Timer() { CloseAndShowBook(); }

void frmSplash::Command1_Click() { CloseAndShowBook(); }

void frmSplash::CloseAndShowBook()
{
    if (closed_)
        return;
    // The book is shown before control returns to the event loop, so an
    // application that ends with its last window does not end here.
    Unload();
    // Called from a local copy: the book's opener may schedule the splash's
    // deletion.
    if (const std::function<void()> showBook = std::move(showBook_))
        showBook();
}

void frmSplash::CloseAndEndProgram()
{
    if (closed_)
        return;
    Unload();
    if (const std::function<void()> endProgram = std::move(endProgram_))
        endProgram();
    else
        QCoreApplication::quit();
}

void frmSplash::Unload()
{
    closed_ = true;
    Timer1->SetEnabled(false);
    Timer2->SetEnabled(false);
    close();
    // Nothing of the splash is used afterwards: let its pictures go.
    p->SetSize(1, 1);
    Picture1->clear();
    Picture2->clear();
}

}  // namespace marlowen
