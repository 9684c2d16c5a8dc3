#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "platform/canvas.h"
#include "platform/events.h"
#include "shell/shadow.h"

class QLabel;
class QPushButton;

namespace marlowen {

// The splash: a white panel that seems to float over the desktop with a soft
// drop shadow. The window is a little larger than the panel; before it is
// shown in place, the part of the screen it will cover is copied into its
// backdrop `p` and the shadow is blended into that copy.
//
// It closes after 5 seconds or at "Close" and then calls showBook, once. When
// another application takes the foreground from it, it closes without
// showing the book and ends the program.
//
// It does not delete itself: whoever made it may keep it until the program
// ends, or delete it once it has closed (with deleteLater when that is done
// from showBook, which runs inside the splash's own handlers).
class frmSplash : public QWidget {
    Q_OBJECT
public:
    // Copies a rectangle of the screen (screen pixels). A null image means
    // the platform gave nothing; the backdrop then keeps what it had.
    using ScreenCapture = std::function<QImage(const QRect&)>;

    // The window loads at once: it lays itself out, shows itself with its
    // backdrop and starts its timers. endProgram defaults to quitting the
    // application; capture to copying the primary screen.
    explicit frmSplash(std::function<void()> showBook, std::function<void()> endProgram = {},
                       ScreenCapture capture = {});

    // 1 keeps the splash when another window comes to the front and repaints
    // its backdrop; any other value closes it. Nothing sets it: it stays 0.
    int Form_style() const { return formStyle_; }
    void SetForm_style(int style) { formStyle_ = style; }

    // Shows the splash on top with its backdrop painted.
    void ShowWithShadow();
    // Copies the screen behind a centred splash into `p` and blends the
    // shadow around the panel.
    void PaintBackdrop(float margin, ColorRef colour, std::int32_t offsetX, std::int32_t offsetY);

    // Controls.
    Canvas* p = nullptr;          // the backdrop: screen copy plus shadow
    QWidget* pM = nullptr;        // the white panel
    QLabel* Picture1 = nullptr;   // illustration
    QLabel* Picture2 = nullptr;   // logo
    QLabel* Label1 = nullptr;     // copyright line
    QLabel* Label2 = nullptr;     // the program's name
    QPushButton* Command1 = nullptr;  // "Close"
    Timer* Timer1 = nullptr;      // foreground watch, 100 ms
    Timer* Timer2 = nullptr;      // ends the splash, 5000 ms

    std::int32_t ShadowMargin = 0;
    WId OwnWindow = 0;

protected:
    void changeEvent(QEvent* event) override;

private:
    void BuildControls();
    void Form_Load();
    void Command1_Click();
    void Timer1_Timer();
    void Timer2_Timer();

    // Where a splash centred on the screen has its top-left corner, in
    // screen pixels.
    QPoint CentredPosition() const;
    void CloseAndShowBook();
    void CloseAndEndProgram();
    void Unload();

    std::function<void()> showBook_;
    std::function<void()> endProgram_;
    ScreenCapture capture_;
    int formStyle_ = 0;
    bool placed_ = false;
    bool hadForeground_ = false;
    bool closed_ = false;
};

}  // namespace marlowen
