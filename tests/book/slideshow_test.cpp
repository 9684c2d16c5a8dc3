// The slideshow: F5 over the book turns it forward on its own, with the turn
// a key gives, and keys and clicks end it.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QSettings>
#include <QTest>

#include "book/slideshow.h"
#include "platform/settings.h"
#include "../support/frame_recorder.h"
#include "../support/program_fixture.h"
#include "../support/wait.h"

namespace marlowen {
namespace {

using testing::EntryColor;
using testing::FrameRecorder;
using testing::ProgramFixture;
using testing::WaitFor;

// No wait kept from an earlier test.
void ForgetTheWait()
{
    QSettings(QSettings::NativeFormat, QSettings::UserScope, "Brisvane", "Brisvane").remove("Book");
}

// The book of `count` pictures at its first spread, with fast turns.
struct Shown {
    ProgramFixture f;
    Form1& book;
    Slideshow& show;

    explicit Shown(int count) : book(*f.form1), show(*f.form1->Slides())
    {
        ForgetTheWait();
        f.MakeAlbum(count);
        f.StartBook();
        f.form3->VScroll1->setValue(-100);
        f.form3->Command3_Click();
        book.activateWindow();
        book.setFocus();
    }
};

TEST(Slideshow, F5StartsItAndEachWaitTurnsOneSpreadUntilTheLast)
{
    Shown s(6);
    QTest::keyClick(&s.book, Qt::Key_F5);
    ASSERT_TRUE(s.show.Running());
    EXPECT_EQ(s.show.PendingInterval(), 5000);
    EXPECT_EQ(s.book.Label3->text(), "Slideshow: 5 s");
    // The counter comes back after a moment.
    EXPECT_TRUE(WaitFor([&] { return s.book.Label3->text() == "1/6"; }, 5000));

    s.show.Tick();
    EXPECT_EQ(s.f.app.state.CurrentIndex, 3);
    EXPECT_EQ(s.f.Counter(), "3/6");
    EXPECT_EQ(s.f.LeftPageCentre(), EntryColor(2));
    EXPECT_EQ(s.f.RightPageCentre(), EntryColor(3));

    s.show.Tick();
    EXPECT_EQ(s.f.app.state.CurrentIndex, 5);
    ASSERT_TRUE(s.show.Running());
    // The last spread: the next turn is refused and the show ends there.
    s.show.Tick();
    EXPECT_EQ(s.f.app.state.CurrentIndex, 5);
    EXPECT_FALSE(s.show.Running());
    EXPECT_EQ(s.show.PendingInterval(), 0);
}

TEST(Slideshow, EachWaitRunsOutByItselfAndTheShowEndsAtTheLastSpread)
{
    Shown s(6);
    QSettings(QSettings::NativeFormat, QSettings::UserScope, "Brisvane", "Brisvane").setValue("Book/SlideshowSeconds", 1);
    QTest::keyClick(&s.book, Qt::Key_F5);
    ASSERT_EQ(s.show.PendingInterval(), 1000);
    EXPECT_TRUE(WaitFor([&] { return s.f.app.state.CurrentIndex == 3; }, 10000));
    EXPECT_TRUE(WaitFor([&] { return s.f.app.state.CurrentIndex == 5; }, 10000)) << "only one wait ran out";
    EXPECT_TRUE(WaitFor([&] { return !s.show.Running(); }, 10000)) << "the show went on past the last spread";
    EXPECT_EQ(s.f.app.state.CurrentIndex, 5);
}

TEST(Slideshow, PlusAndMinusChangeTheWaitWithinItsLimitsAndKeepIt)
{
    Shown s(6);
    QTest::keyClick(&s.book, Qt::Key_F5);
    QTest::keyClick(&s.book, Qt::Key_Plus);
    EXPECT_EQ(s.show.Seconds(), 6);
    EXPECT_EQ(s.show.PendingInterval(), 6000);
    EXPECT_EQ(s.book.Label3->text(), "Slideshow: 6 s");
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(&s.book, Qt::Key_Minus);
    EXPECT_EQ(s.show.Seconds(), 1);
    for (int i = 0; i < 70; ++i)
        QTest::keyClick(&s.book, Qt::Key_Plus);
    EXPECT_EQ(s.show.Seconds(), 60);
    EXPECT_TRUE(s.show.Running()) << "+ or - ended the show";
    EXPECT_EQ(s.f.app.state.CurrentIndex, 1) << "+ or - turned a page";
    EXPECT_EQ(ReadSlideshowSeconds(0), 60);

    // The next show, and the next run, wait as long.
    QTest::keyClick(&s.book, Qt::Key_F5);
    EXPECT_FALSE(s.show.Running());
    QTest::keyClick(&s.book, Qt::Key_F5);
    EXPECT_EQ(s.show.PendingInterval(), 60000);
}

TEST(Slideshow, AnyOtherKeyOrAClickEndsItAndStillDoesItsWork)
{
    {
        SCOPED_TRACE("F5 again");
        Shown s(6);
        QTest::keyClick(&s.book, Qt::Key_F5);
        QTest::keyClick(&s.book, Qt::Key_F5);
        EXPECT_FALSE(s.show.Running());
        EXPECT_EQ(s.f.app.state.CurrentIndex, 1);
    }
    {
        SCOPED_TRACE("an arrow");
        Shown s(6);
        QTest::keyClick(&s.book, Qt::Key_F5);
        s.show.Tick();
        ASSERT_EQ(s.f.app.state.CurrentIndex, 3);
        QTest::keyClick(&s.book, Qt::Key_Right);
        EXPECT_FALSE(s.show.Running());
        EXPECT_EQ(s.f.app.state.CurrentIndex, 1) << "the key did not turn back as it does by hand";
    }
    {
        SCOPED_TRACE("a click on the book");
        Shown s(6);
        QTest::keyClick(&s.book, Qt::Key_F5);
        QTest::mouseClick(&s.book, Qt::LeftButton, Qt::NoModifier, QPoint(5, 100));
        EXPECT_FALSE(s.show.Running());
    }
}

TEST(Slideshow, StartingClosesTheViewer)
{
    Shown s(4);
    s.book.PagDIR_Click();
    ASSERT_TRUE(WaitFor([&] { return s.f.app.form4 && s.f.app.form4->isVisible(); }, 5000)) << "no viewer opened";
    QPointer<QWidget> viewer = s.f.app.form4;
    QTest::keyClick(&s.book, Qt::Key_F5);
    EXPECT_TRUE(s.show.Running());
    EXPECT_TRUE(WaitFor([&] { return !viewer || !viewer->isVisible(); }, 5000)) << "the viewer stayed open";
}

// A turn of the show is the one a key gives, frame for frame.
TEST(Slideshow, ATurnOfTheShowDrawsTheFramesOfAKeysTurn)
{
    std::array<std::vector<QImage>, 2> byKey, byShow;
    {
        Shown s(6);
        FrameRecorder frames(*s.f.form2);
        QTest::keyClick(&s.book, Qt::Key_Left);
        byKey = frames.frames;
    }
    {
        Shown s(6);
        QTest::keyClick(&s.book, Qt::Key_F5);
        FrameRecorder frames(*s.f.form2);
        s.show.Tick();
        byShow = frames.frames;
    }
    ASSERT_FALSE(byKey[0].empty());
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(byShow[i].size(), byKey[i].size()) << "canvas " << i;
        for (size_t k = 0; k < byKey[i].size(); ++k)
            EXPECT_EQ(byShow[i][k], byKey[i][k]) << "canvas " << i << ", frame " << k;
    }
}

}  // namespace
}  // namespace marlowen
