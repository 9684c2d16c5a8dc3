/*
 * Runs the real splash window against a made-up screen and counts what it reports. The fixture
 * supplies three callbacks: show the book, end the program, and copy a screen area. Tests look at
 * the backdrop built from that copy, then let the timer, the button, keys or a loss of the
 * foreground act on the window. Waiting on after the first report shows that it is not repeated.
 */
#include "shell/splash_window.h"
#include "../support/wait.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace marlowen {
namespace {

// The screen as a pattern in which every pixel differs from its neighbours.
QRgb ScreenPixel(int x, int y) { return qRgb(x % 251, y % 241, (x * 7 + y * 3) % 256); }

using testing::WaitFor;

// GoogleTest creates a new fixture for every test, so the counters and the capture list start
// empty. The callbacks hold a pointer to the fixture, which outlives the splash because each test
// keeps that in a local variable.
class SplashTest : public ::testing::Test {
protected:
    std::unique_ptr<frmSplash> Make(bool screenAvailable = true)
    {
        auto capture = [this, screenAvailable](const QRect& area) {
            captures.push_back(area);
            // A null image stands for a screen that could not be copied.
            if (!screenAvailable)
                return QImage();
            QImage copy(area.size(), QImage::Format_RGB32);
            for (int y = 0; y < copy.height(); ++y)
                for (int x = 0; x < copy.width(); ++x)
                    copy.setPixel(x, y, ScreenPixel(area.x() + x, area.y() + y));
            // The pixels depend on absolute screen positions, so a copy taken from the wrong place
            // differs from what the tests expect.
            return copy;
        };
        return std::make_unique<frmSplash>([this] { ++booksShown; }, [this] { ++programEnds; }, capture);
    }

    // Forces the alpha to opaque, because qRgb always sets it and the comparison covers all 32
    // bits.
    static QRgb Backdrop(const frmSplash& splash, int x, int y) { return splash.p->Drawing().pixel(x, y) | 0xFF000000u; }

    // Where the 605 x 473 splash lies centred on the 800 x 800 screen:
    // (800 - 605) / 2 = 97.5 and (800 - 473) / 2 = 163.5, rounded to even.
    static QPoint Centred()
    {
        // The fixed result below holds only for this screen size, so a differently configured
        // platform is reported here.
        EXPECT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 800, 800));
        return {98, 164};
    }

    // The splash has the foreground, then another window takes it.
    static bool TakeForeground(frmSplash& splash, QWidget& other)
    {
        // The splash must really be active first, otherwise there would be no foreground to lose.
        // False means that one of the two windows did not become active in time.
        if (!QTest::qWaitForWindowActive(&splash))
            return false;
        other.resize(100, 100);
        other.show();
        other.activateWindow();
        return QTest::qWaitForWindowActive(&other);
    }

    int booksShown = 0;
    int programEnds = 0;
    std::vector<QRect> captures;
};

// The shadow margin surrounds the panel on both sides: 16 + 573 + 16 = 605 and 16 + 441 + 16 =
// 473.
TEST_F(SplashTest, LaysOutTheBackdropAroundThePanel)
{
    auto splash = Make();
    EXPECT_EQ(splash->ShadowMargin, 16);
    EXPECT_EQ(splash->p->size(), QSize(605, 473));
    EXPECT_EQ(splash->pM->geometry(), QRect(16, 16, 573, 441));
    EXPECT_EQ(splash->size(), QSize(605, 473));
    EXPECT_TRUE(splash->isVisible());
    EXPECT_EQ(splash->OwnWindow, splash->winId());
    EXPECT_FALSE(splash->Label1->text().isEmpty());
    EXPECT_EQ(splash->Label2->text(), QStringLiteral("Marlowen"));
    EXPECT_EQ(splash->Command1->text(), QStringLiteral("Close"));
    EXPECT_TRUE(splash->Timer1->Enabled());
    EXPECT_TRUE(splash->Timer2->Enabled());
}

TEST_F(SplashTest, CopiesTheScreenWhereACentredSplashLiesAndShowsThere)
{
    auto splash = Make();
    // Building the splash takes exactly one copy, and its area must match the place where the
    // window then appears, or the picture around the panel would be shifted against the screen.
    ASSERT_EQ(captures.size(), 1u);
    const QPoint centred = Centred();
    EXPECT_EQ(captures[0], QRect(centred, QSize(605, 473)));
    EXPECT_EQ(splash->pos(), centred);
}

TEST_F(SplashTest, BackdropHoldsTheScreenCopyWithTheShadowAroundThePanel)
{
    auto splash = Make();
    const QPoint origin = captures.at(0).topLeft();
    // Turns a backdrop position into the screen pixel that was copied there.
    auto screen = [&](int x, int y) { return ScreenPixel(origin.x() + x, origin.y() + y); };

    // The panel's right edge on a middle row is pure shadow; 16 columns
    // further, at the backdrop's last column, the screen copy is untouched.
    EXPECT_EQ(Backdrop(*splash, 588, 236), qRgb(50, 50, 40));
    EXPECT_EQ(Backdrop(*splash, 604, 236), screen(604, 236));
    EXPECT_EQ(Backdrop(*splash, 300, 456), qRgb(50, 50, 40));
    EXPECT_EQ(Backdrop(*splash, 300, 472), screen(300, 472));
    // Left of and above the fades, and under the panel, the copy is as taken.
    for (int y = 0; y < 473; y += 37) {
        // Column 7 is the last one before the left fade, which starts at 8; row 9 below is its
        // counterpart above the top fade at 10.
        for (int x : {0, 7}) {
            EXPECT_EQ(Backdrop(*splash, x, y), screen(x, y)) << x << "," << y;
        }
    }
    for (int x = 0; x < 605; x += 41)
        EXPECT_EQ(Backdrop(*splash, x, 9), screen(x, 9)) << x;
    // This point lies under the panel, inside the shadow's rectangle, which is not filled.
    EXPECT_EQ(Backdrop(*splash, 300, 200), screen(300, 200));
    // Half way through the right fade the copy is darkened, not replaced.
    const QRgb half = Backdrop(*splash, 596, 236);
    EXPECT_NE(half, screen(596, 236));
    // Together with the check above this rules out both an untouched pixel and plain shadow
    // colour: at column 596, 8 of 16 pixels out, the two are mixed in equal parts.
    EXPECT_NE(half, qRgb(50, 50, 40));
}

// A failed copy does not stop the splash. The shadow is still drawn, and where it has faded out,
// at column 604, the black remains.
TEST_F(SplashTest, WithoutAScreenCopyTheShadowFallsOnTheBlackBackdrop)
{
    auto splash = Make(false);
    EXPECT_EQ(Backdrop(*splash, 588, 236), qRgb(50, 50, 40));
    EXPECT_EQ(Backdrop(*splash, 604, 236), qRgb(0, 0, 0));
    EXPECT_EQ(Backdrop(*splash, 0, 0), qRgb(0, 0, 0));
}

TEST_F(SplashTest, LeftAloneItClosesOnItsTimerAndShowsTheBookOnce)
{
    auto splash = Make();
    EXPECT_EQ(splash->Timer2->Interval(), 5000);
    splash->Timer2->SetInterval(50);  // restarts the count, as a window timer does
    ASSERT_TRUE(WaitFor([&] { return booksShown > 0; }));
    EXPECT_FALSE(splash->isVisible());
    // Five times the shortened interval, so a timer that kept running would show the book again.
    QTest::qWait(250);
    EXPECT_EQ(booksShown, 1);
    // The splash hides itself here, and that must not be taken for a lost foreground.
    EXPECT_EQ(programEnds, 0);
    EXPECT_FALSE(splash->Timer1->Enabled());
    EXPECT_FALSE(splash->Timer2->Enabled());
}

TEST_F(SplashTest, CloseShowsTheBookAtOnceAndTheTimerNoLongerFires)
{
    auto splash = Make();
    // Short enough to run out during the wait below, so a timer that the click failed to stop
    // would raise the count to two.
    splash->Timer2->SetInterval(100);
    QTest::mouseClick(splash->Command1, Qt::LeftButton);
    EXPECT_EQ(booksShown, 1);
    EXPECT_FALSE(splash->isVisible());
    EXPECT_FALSE(splash->Timer2->Enabled());
    QTest::qWait(300);
    EXPECT_EQ(booksShown, 1);
    EXPECT_EQ(programEnds, 0);
}

TEST_F(SplashTest, KeysDoNothingButPressTheFocusedClose)
{
    auto splash = Make();
    splash->Command1->setFocus();
    // These keys go to the window itself, not to the button, and Escape is among them: it must not
    // dismiss the splash.
    for (Qt::Key key : {Qt::Key_A, Qt::Key_Escape, Qt::Key_Left, Qt::Key_F1})
        QTest::keyClick(splash.get(), key);
    EXPECT_TRUE(splash->isVisible());
    EXPECT_EQ(booksShown, 0);

    // Sent to the button directly, this has the same effect as clicking it.
    QTest::keyClick(splash->Command1, Qt::Key_Return);
    EXPECT_EQ(booksShown, 1);
    EXPECT_FALSE(splash->isVisible());
}

TEST_F(SplashTest, LosingTheForegroundEndsTheProgramWithoutTheBook)
{
    auto splash = Make();
    QWidget other;
    ASSERT_TRUE(TakeForeground(*splash, other));

    // The limit of one second stays well below the 5000 ms of Timer2, so the splash cannot have
    // closed by its own timer instead.
    ASSERT_TRUE(WaitFor([&] { return programEnds > 0; }, 1000));
    EXPECT_FALSE(splash->isVisible());
    // Leaves time for a second report, since the program's end may be announced only once.
    QTest::qWait(200);
    EXPECT_EQ(programEnds, 1);
    EXPECT_EQ(booksShown, 0);
}

TEST_F(SplashTest, WithStyleOneLosingTheForegroundRepaintsTheBackdropInstead)
{
    auto splash = Make();
    // Style 1 is set after construction, so the first copy of the screen has already been taken.
    splash->SetForm_style(1);
    QWidget other;
    ASSERT_TRUE(TakeForeground(*splash, other));

    // The first copy dates from construction; a second one shows that the backdrop was built
    // again.
    ASSERT_TRUE(WaitFor([&] { return captures.size() >= 2; }, 1000));
    EXPECT_TRUE(splash->isVisible());
    EXPECT_EQ(splash->pos(), Centred());
    // The new backdrop carries the shadow too, not just the bare screen copy.
    EXPECT_EQ(Backdrop(*splash, 588, 236), qRgb(50, 50, 40));
    EXPECT_EQ(programEnds, 0);
    EXPECT_EQ(booksShown, 0);
}

}  // namespace
}  // namespace marlowen
