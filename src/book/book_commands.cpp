// The book's keys, the resize command and the page-number box.

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QWheelEvent>
#include <cmath>

#include "book/book_memory.h"
#include "book/form1.h"
#include "book/slideshow.h"
#include "state/program.h"
#include "platform/canvas.h"
#include "platform/events.h"
#include "platform/twips.h"
#include "turn/form2.h"

namespace marlowen {

namespace {

// The longest leading decimal number of a text: digits with at most one
// decimal point; 0 when there is none.
double LeadingNumber(const QString& text)
{
    QString digits;
    bool point = false;
    for (QChar c : text) {
        if (c.isDigit() && c.unicode() < 128) {
            digits += c;
        } else if (c == '.' && !point) {
            point = true;
            digits += c;
        } else {
            break;
        }
    }
    bool ok = false;
    const double v = digits.toDouble(&ok);
    return ok ? v : 0.0;
}

void Grow(QWidget* w, int dw, int dh, int dx = 0, int dy = 0)
{
    w->setGeometry(w->x() + dx, w->y() + dy, w->width() + dw, w->height() + dh);
}

}  // namespace

void Form1::keyPressEvent(QKeyEvent* e)
{
    // A key the page-number box leaves alone comes on to the window, but the
    // box's event filter has acted on it already.
    if (Text1->hasFocus())
        return;
    if (e->key() == Qt::Key_F5 && !e->isAutoRepeat()) {
        slideshow_->Toggle();
        return;
    }
    Form_KeyDown(KeyCode(e->key()), HasShiftState(e->modifiers()));
}

void Form1::wheelEvent(QWheelEvent* e)
{
    // Eighths of a degree: a mouse wheel's notch is 120, a touchpad sends
    // smaller steps that add up to a notch. The wheel's own direction
    // counts, whatever way the system shows scrolling: turned away from
    // the user it turns forward, as Up does; towards the user, back, as
    // Down does. Steps that change direction start afresh.
    constexpr int kNotch = 120;
    e->accept();
    const int delta = e->inverted() ? -e->angleDelta().y() : e->angleDelta().y();
    if (delta == 0)
        return;
    if ((delta > 0) != (wheelRest_ > 0))
        wheelRest_ = 0;
    wheelRest_ += delta;
    // Each notch is a key press: a turn runs to its end, notches that come
    // meanwhile wait in the queue, and a turn past either end of the album
    // is refused.
    while (wheelRest_ >= kNotch) {
        wheelRest_ -= kNotch;
        Form_KeyDown(38, false);
    }
    while (wheelRest_ <= -kNotch) {
        wheelRest_ += kNotch;
        Form_KeyDown(40, false);
    }
}

void Form1::Form_KeyDown(int keyCode, bool shift)
{
    ProgramState& s = app_.state;
    switch (keyCode) {
    case 27:
        CloseViewer();
        break;
    case 33:
        s.SetRollStep(s.RollStep < 100 ? s.RollStep + 1 : s.RollStep);
        break;
    case 34:
        s.SetRollStep(s.RollStep > 1 ? s.RollStep - 1 : s.RollStep);
        break;
    case 37:
        shift ? Command1_Click(1) : turn_->Command1_Click();
        break;
    case 38:
        shift ? Command1_Click(3) : turn_->Command1_Click();
        break;
    case 39:
        shift ? Command1_Click(0) : turn_->Command2_Click();
        break;
    case 40:
        shift ? Command1_Click(2) : turn_->Command2_Click();
        break;
    default:
        break;
    }
}

void Form1::Command1_Click(int index)
{
    struct Step {
        int dW, dP, dH;
    };
    static constexpr Step kSteps[4] = {{40, 20, 0}, {-40, -20, 0}, {0, 0, 20}, {0, 0, -20}};
    if (index < 0 || index > 3)
        return;
    const bool allowed = (index == 0 && Image2->width() <= 800) || (index == 1 && Image2->width() >= 190) ||
                         (index == 2 && Image2->height() <= 480) || (index == 3 && Image2->height() >= 100);
    if (!allowed)
        return;
    memory_->Resized(index);
    const auto [dW, dP, dH] = kSteps[index];
    Form2& f2 = *turn_;

    Grow(Label3, 0, 0, 0, dH);
    Grow(Text1, 0, 0, 0, dH);
    // The window sizes go through twips, as the window keeps them.
    MoveWindow(this, WindowLeft(this), WindowTop(this), WindowWidth(this) + dW * TwipsPerPixelX(),
               WindowHeight(this) + dH * TwipsPerPixelY());
    MoveWindow(&f2, WindowLeft(&f2), WindowTop(&f2), WindowWidth(&f2) + dW * TwipsPerPixelX(),
               WindowHeight(&f2) + dH * TwipsPerPixelY());
    Grow(Image2, dW, dH);
    RefreshBookPicture();
    Grow(Label1, 0, 0, dW, 0);
    Grow(Label2, 0, 0, dW, dH);
    Grow(PagESQ, dP, dH);
    Grow(f2.picDST[1], dP, dH);
    Grow(PagDIR, dP, dH, dP, 0);
    Grow(f2.picDST[0], dP, dH, dP, 0);
    f2.Trabalho->SetSize(f2.Trabalho->ScaleWidth() + dP, f2.Trabalho->ScaleHeight() + dH);
    f2.Img_stretch->SetSize(f2.Img_stretch->ScaleWidth() + dP, f2.Img_stretch->ScaleHeight() + dH);

    RenderRightPage(app_.state.CurrentIndex);
    RenderLeftPage(app_.state.CurrentIndex - 1);

    for (Canvas* c : f2.picDST)
        c->Cls();
    f2.UpdateMask();
    UpdateMask();
}

void Form1::Label3_DblClick()
{
    Text1->setText(QString::number(app_.state.albumList.ListIndex()));
    Text1->show();
    UpdateMask();  // the box reaches below the cover
    Text1->setFocus();
}

void Form1::Text1_GotFocus()
{
    Text1->setSelection(0, static_cast<int>(Text1->text().size()));
}

bool Form1::Text1_KeyPress(int& keyAscii)
{
    static const QString kDigits = "0123456789";
    const bool allowed = (keyAscii < 128 && kDigits.contains(QChar(keyAscii))) || keyAscii == 27 ||
                         keyAscii == 46 || keyAscii == 8 || keyAscii == 13;
    if (!allowed) {
        keyAscii = 0;
        return false;
    }
    const double v = LeadingNumber(Text1->text());
    // Every picture's number is taken, the last of a full album too, whose
    // list has no room for the empty entry the count would otherwise hold.
    if (v <= app_.state.albumList.EntryCount() && keyAscii == 13) {
        keyAscii = 0;
        app_.state.CurrentIndex = static_cast<int16_t>(RoundHalfEven(v - 2));
        turn_->Command1_Click();
        Text1->hide();
        UpdateMask();
        setFocus();
        return false;
    }
    if (keyAscii == 27) {
        Text1->hide();
        UpdateMask();
        setFocus();
    }
    return keyAscii != 0;
}

}  // namespace marlowen
