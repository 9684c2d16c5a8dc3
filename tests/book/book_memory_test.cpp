// What the book keeps between runs: its size in steps, its place, "Aspect
// Rate", the roll step, and the spread each album file was left at.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSettings>
#include <QWidget>

#include "album/album_file.h"
#include "book/book_memory.h"
#include "platform/settings.h"
#include "state/program_state.h"
#include "../support/program_fixture.h"
#include "../support/wait.h"

namespace marlowen {
namespace {

using testing::EntryColor;
using testing::ProgramFixture;
using testing::WaitFor;

struct PlaceCase {
    const char* what;
    QRect frame;
    QList<QRect> screens;
    QPoint expected;
};

TEST(PlaceOnScreens, AKeptPlaceOnAScreenStaysAndOneOffItComesBack)
{
    const QRect wide(0, 0, 1920, 1080);
    const QRect right(1920, 0, 1280, 1024);
    const PlaceCase cases[] = {
        {"wholly on the screen", QRect(100, 200, 457, 227), {wide}, QPoint(100, 200)},
        {"touching the far corner", QRect(1463, 853, 457, 227), {wide}, QPoint(1463, 853)},
        {"across two screens", QRect(1700, 100, 457, 227), {wide, right}, QPoint(1700, 100)},
        {"on a monitor since removed", QRect(2500, 300, 457, 227), {wide}, QPoint(1463, 300)},
        {"past the bottom of a smaller screen", QRect(300, 1000, 457, 227), {QRect(0, 0, 1024, 768)},
         QPoint(300, 541)},
        {"above and left of everything", QRect(-900, -600, 457, 227), {wide, right}, QPoint(0, 0)},
        {"partly off, onto the screen showing most", QRect(3000, 900, 457, 227), {wide, right},
         QPoint(2743, 797)},
        {"larger than the screen", QRect(50, 50, 900, 700), {QRect(0, 0, 800, 600)}, QPoint(0, 0)},
    };
    for (const PlaceCase& c : cases)
        EXPECT_EQ(PlaceOnScreens(c.frame, c.screens), c.expected) << c.what;
}

QSettings Store()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, "Brisvane", "Brisvane");
}

// Turns forward until the right page is `index`, with fast turns.
void TurnTo(ProgramFixture& f, int index)
{
    f.app.state.SetRollStep(100);
    while (f.app.state.CurrentIndex < index)
        f.form2->Command1_Click();
}

// A book that remembers, started on an album file of `count` pictures
// opened by "Open Album" and "Ok", then turned to `index`.
std::string LeaveAlbumAt(ProgramFixture& f, int count, int index)
{
    f.form1->RememberBetweenRuns();
    const std::string album = f.SaveAlbum(count);
    f.StartBook();
    EXPECT_TRUE(f.form3->Cmd_Open(album));
    f.form3->Command3_Click();
    TurnTo(f, index);
    return album;
}

TEST(BookMemory, TheBookComesBackAsItWasLeft)
{
    ProgramFixture first;
    const std::string album = LeaveAlbumAt(first, 8, 5);
    for (int step : {0, 0, 0, 2, 2})
        first.form1->Command1_Click(step);
    first.form1->move(40, 30);
    first.app.state.SetAspectRate(true);
    first.app.state.SetRollStep(17);

    // Written a moment later, without the program ending.
    ASSERT_TRUE(WaitFor([&] { return !first.form1->Memory()->WritePending(); }));
    const BookLook look = ReadBookLook();
    const std::vector<AlbumSpread> spreads = ReadAlbumSpreads();
    EXPECT_EQ(look.widerSteps, 3);
    EXPECT_EQ(look.tallerSteps, 2);

    // The next run, with its own settings holding what the first left.
    ProgramFixture next;
    WriteBookMemory(look, spreads);
    WriteLastAlbum(album);
    next.form1->RememberBetweenRuns();
    Form1& book = *next.form1;
    EXPECT_EQ(book.Image2->size(), QSize(570, 228));
    EXPECT_EQ(book.size(), QSize(577, 267));
    EXPECT_EQ(book.pos(), QPoint(40, 30));
    EXPECT_TRUE(next.app.state.AspectRate);
    EXPECT_TRUE(next.form3->Aspect->isChecked());
    EXPECT_EQ(next.app.state.RollStep, 17);
    EXPECT_EQ(next.form3->Label2->text(), "17");

    // "Last" opens at start at the spread it was left at.
    next.StartBook();
    EXPECT_EQ(next.app.state.CurrentIndex, 5);
    EXPECT_EQ(next.Counter(), "5/8");
    EXPECT_EQ(next.LeftPageCentre(), EntryColor(4));
    EXPECT_EQ(next.RightPageCentre(), EntryColor(5));
}

TEST(BookMemory, OpeningAnAlbumAgainShowsTheSpreadItWasLeftAt)
{
    ProgramFixture f;
    const std::string album = LeaveAlbumAt(f, 9, 7);
    // Another album in between: a folder's pictures, found elsewhere.
    Album other;
    other.Append("entry0.bmp", f.scratch.Path());
    other.Append("entry1.bmp", f.scratch.Path());
    other.Append("entry2.bmp", f.scratch.Path());
    f.form3->TakeAlbum(other);
    f.form3->Command3_Click();
    TurnTo(f, 3);
    EXPECT_EQ(f.Counter(), "3/3");

    ASSERT_TRUE(f.form3->Cmd_Open(album));
    f.form3->Command3_Click();
    EXPECT_EQ(f.app.state.CurrentIndex, 7);
    EXPECT_EQ(f.Counter(), "7/9");
    EXPECT_EQ(f.app.state.albumList.ListIndex(), 7);
    EXPECT_EQ(f.RightPageCentre(), EntryColor(7));
    // Once shown, "Ok" again keeps the spread on show as it always did.
    f.form2->Command2_Click();
    f.form3->Command3_Click();
    EXPECT_EQ(f.app.state.CurrentIndex, 6);
}

TEST(BookMemory, AnAlbumThatLostTheKeptSpreadOpensAtItsFirst)
{
    ProgramFixture f;
    const std::string album = LeaveAlbumAt(f, 9, 7);
    // The album file, rewritten with fewer pictures.
    Album smaller;
    for (int i = 0; i < 4; ++i)
        smaller.Append("entry" + std::to_string(i) + ".bmp", f.scratch.Path());
    ASSERT_TRUE(WriteAlbumFile(album, smaller) == AlbumFileError::None);

    ASSERT_TRUE(f.form3->Cmd_Open(album));
    f.form3->Command3_Click();
    EXPECT_EQ(f.app.state.CurrentIndex, 1);
    EXPECT_EQ(f.Counter(), "1/4");
}

TEST(BookMemory, APlaceOffEveryScreenIsBroughtBackOntoIt)
{
    ProgramFixture f;
    QSettings s = Store();
    s.setValue("Book/Left", 30000);
    s.setValue("Book/Top", 20000);
    s.sync();
    f.form1->RememberBetweenRuns();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(f.form1->pos(), QPoint(screen.right() + 1 - 457, screen.bottom() + 1 - 227));
}

TEST(BookMemory, SettingsEditedByHandStayWithinWhatTheBookCanBe)
{
    ProgramFixture f;
    QSettings s = Store();
    s.setValue("Book/WiderSteps", "-2147483648");
    s.setValue("Book/TallerSteps", "40");
    s.setValue("Book/Left", "2147483000");
    s.setValue("Book/Top", "-2147483000");
    s.setValue("Book/RollStep", "9999");
    s.setValue("Book/AspectRate", "yes");
    s.sync();
    f.form1->RememberBetweenRuns();
    // Seven steps narrower and fifteen taller are as far as the book goes.
    EXPECT_EQ(f.form1->Image2->size(), QSize(170, 488));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(f.form1->pos(), QPoint(screen.right() + 1 - 177, 0));
    EXPECT_EQ(f.app.state.RollStep, 100);
    EXPECT_FALSE(f.app.state.AspectRate);
}

TEST(BookMemory, ABookLeftAsItWasWritesNothing)
{
    ProgramFixture f;
    f.form1->RememberBetweenRuns();
    f.StartBook();
    // An album with no file: its spreads are not kept.
    f.MakeAlbum(6);
    f.form3->Command3_Click();
    f.form2->Command1_Click();
    EXPECT_EQ(f.Counter(), "3/6");
    ASSERT_TRUE(WaitFor([&] { return !f.form1->Memory()->WritePending(); }));
    f.form1->Memory()->FlushNow();
    EXPECT_TRUE(Store().allKeys().isEmpty()) << Store().allKeys().join(", ").toStdString();
}

TEST(BookMemory, WritesWaitForTheLastOfQuickChanges)
{
    ProgramFixture f;  // settings of its own
    ProgramState state;
    QWidget book;
    BookMemory memory(state, book);
    memory.Start();
    emit state.AlbumFileOpened("/albums/holiday.alb");
    memory.SpreadShown(3);
    memory.SpreadShown(5);
    // Nothing is written as the turn happens.
    EXPECT_TRUE(memory.WritePending());
    EXPECT_TRUE(ReadAlbumSpreads().empty());
    ASSERT_TRUE(WaitFor([] { return !ReadAlbumSpreads().empty(); }));
    const std::vector<AlbumSpread> kept = ReadAlbumSpreads();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].album, "/albums/holiday.alb");
    EXPECT_EQ(kept[0].index, 5);
}

TEST(BookMemory, TheAlbumShownLongestAgoIsForgottenFirst)
{
    ProgramFixture f;  // settings of its own
    ProgramState state;
    QWidget book;
    {
        BookMemory memory(state, book);
        memory.Start();
        auto show = [&](int album, int index) {
            emit state.AlbumFileOpened(QString("/albums/%1.alb").arg(album));
            memory.SpreadShown(index);
        };
        for (int i = 0; i < 300; ++i)
            show(i, i + 1);
        show(0, 9);    // shown again: now the most recent
        show(300, 4);  // one too many: album 1 goes
        memory.FlushNow();
    }
    const std::vector<AlbumSpread> kept = ReadAlbumSpreads();
    ASSERT_EQ(kept.size(), 300u);
    EXPECT_EQ(kept[0].album, "/albums/300.alb");
    EXPECT_EQ(kept[1].album, "/albums/0.alb");
    EXPECT_EQ(kept[1].index, 9);
    EXPECT_EQ(kept.back().album, "/albums/2.alb");

    BookMemory again(state, book);
    again.Start();
    EXPECT_EQ(again.KeptSpread("/albums/1.alb"), -1);
    EXPECT_EQ(again.KeptSpread("/albums/2.alb"), 3);
    EXPECT_EQ(again.KeptSpread("/albums/0.alb"), 9);
}

}  // namespace
}  // namespace marlowen
