#include "shell/about_box.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <charconv>

#include "platform/twips.h"
#include "shell/shell_common.h"

#ifndef MARLOWEN_VERSION
#error "MARLOWEN_VERSION must give the program's version (MARLOWEN_SHELL_DEFINITIONS)"
#endif

namespace marlowen {

namespace {

constexpr QRgb kDarkGrey = 0xFF404040u;  // &H00404040
constexpr QRgb kNameGrey = 0xFF666666u;  // &H00666666
constexpr QRgb kWhite = 0xFFFFFFFFu;

// Places and sizes in pixels (the design's twips at 15 per pixel).
constexpr QRect kTopBar(0, 0, 481, 9);
constexpr QRect kFrame(0, 0, 481, 281);  // reaches below the bottom edge
constexpr QRect kBottomBand(0, 208, 481, 65);
constexpr QPoint kRuleFrom(184, 80);
constexpr QPoint kRuleTo(456, 80);

const char* const kLegalNotice =
    "Marlowen is protected by copyright. It comes as it is, without warranty of any kind; "
    "its authors are not liable for any loss that arises from its use.";

QColor TitleBarColour(const QWidget* w) { return w->palette().color(QPalette::Active, QPalette::Highlight); }

QLabel* MakeLabel(QWidget* parent, const QRect& place, const QFont& font, QRgb text, Qt::Alignment align)
{
    auto* label = new QLabel(parent);
    label->setGeometry(place);
    label->setFont(font);
    label->setAlignment(align);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgb(text));
    label->setPalette(palette);
    return label;
}

// Draws a rectangle shape: the fill (when given) and a one-pixel edge inside
// its bounds.
void DrawShape(QPainter& painter, const QRect& r, const QColor& edge, const QColor* fill)
{
    if (fill)
        painter.fillRect(r, *fill);
    painter.setPen(edge);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(r.adjusted(0, 0, -1, -1));
}

}  // namespace

std::string VersionCaption(std::string_view version)
{
    std::string caption = "Version ";
    for (int part = 0; part < 3; ++part) {
        const std::size_t dot = version.find('.');
        const std::string_view digits = version.substr(0, dot);
        unsigned long number = 0;
        std::from_chars(digits.data(), digits.data() + digits.size(), number);
        if (part > 0)
            caption += '.';
        caption += std::to_string(number);
        version = dot == std::string_view::npos ? std::string_view() : version.substr(dot + 1);
    }
    return caption;
}

frmAbout::frmAbout(QWidget* owner) : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
{
    setWindowTitle(QStringLiteral("About Marlowen"));
    setModal(true);
    setFixedSize(482, 273);  // 7230 x 4095 twips
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor::fromRgb(kWhite));
    setPalette(palette);
    setAutoFillBackground(true);
    // The box itself takes the keys: it has nothing else that could.
    setFocusPolicy(Qt::StrongFocus);

    Label3 = MakeLabel(this, QRect(240, 16, 177, 17), NamedFont("Arial", 9, true), kDarkGrey, Qt::AlignCenter);
    Label3->setText(QStringLiteral("Windows 9x/NT/2000/XP"));

    Image2 = new QLabel(this);
    Image2->move(16, 32);
    const QPixmap picture = LoadArt("about.png");
    if (!picture.isNull()) {
        Image2->setPixmap(picture);
        Image2->resize(picture.size());
    } else {
        Image2->hide();
    }

    Label2 = MakeLabel(this, QRect(189, 48, 0, 0), NamedFont("Bookman Old Style", 18, true, true), kNameGrey,
                       Qt::AlignCenter);
    Label2->setText(QStringLiteral("Marlowen"));
    // Grey on the box's white: left transparent, so that its line spacing
    // does not cover the rule beneath.
    Label2->adjustSize();
    if (const std::optional<QCursor> cursor = NameCursor())
        Label2->setCursor(*cursor);

    lblVersion = MakeLabel(this, QRect(216, 96, 185, 25), NamedFont("Arial", 11.25, true), kDarkGrey,
                           Qt::AlignCenter);
    lblVersion->setText(QStringLiteral("..."));

    lblWarning = MakeLabel(this, QRect(16, 216, 449, 45), NamedFont("Arial", 8), kWhite,
                           Qt::AlignLeft | Qt::AlignTop);
    lblWarning->setWordWrap(true);
    lblWarning->setText(QString::fromLatin1(kLegalNotice));
    {
        QPalette band = lblWarning->palette();
        band.setColor(QPalette::Window, TitleBarColour(this));
        lblWarning->setPalette(band);
        lblWarning->setAutoFillBackground(true);
    }

    Label1 = MakeLabel(this, QRect(192, 256, 281, 17), NamedFont("Arial", 8.25), kWhite,
                       Qt::AlignRight | Qt::AlignVCenter);

    Form_Load();
}

void frmAbout::Form_Load()
{
    lblVersion->setText(QString::fromStdString(VersionCaption(MARLOWEN_VERSION)));
    Label1->setText(CopyrightLine());
}

void frmAbout::ShowModal(QWidget* owner)
{
    frmAbout box(owner);
    box.exec();
}

void frmAbout::showEvent(QShowEvent* event)
{
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->geometry();
        move(area.x() + RoundHalfEven((area.width() - width()) / 2.0),
             area.y() + RoundHalfEven((area.height() - height()) / 2.0));
    }
    QDialog::showEvent(event);
    activateWindow();
    setFocus();
}

void frmAbout::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    const QColor titleBar = TitleBarColour(this);
    DrawShape(painter, kTopBar, palette().color(QPalette::Shadow), &titleBar);
    DrawShape(painter, kFrame, palette().color(QPalette::WindowText), nullptr);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawLine(kRuleFrom, kRuleTo);
    const QColor black(Qt::black);
    DrawShape(painter, kBottomBand, black, &titleBar);
}

void frmAbout::keyPressEvent(QKeyEvent* event)
{
    // Keys that type a character close the box (Enter and Escape among
    // them); arrows, function keys and lone modifiers type none. Delete
    // types no character either, though some platforms attach one to it.
    if (!event->text().isEmpty() && event->key() != Qt::Key_Delete) {
        accept();
        return;
    }
    event->accept();
}

void frmAbout::mousePressEvent(QMouseEvent* event)
{
    // Presses on the labels and the picture arrive here as well: they take
    // no clicks of their own.
    pressed_ = true;
    event->accept();
}

void frmAbout::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (pressed_)
        accept();
    pressed_ = false;
}

}  // namespace marlowen
