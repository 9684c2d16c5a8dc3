// However the setups window is left, the book afterwards reaches every
// picture of the album, and its counter, its page-number box and its turns
// agree on how many there are.

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <set>

#include "../support/program_fixture.h"
#include "../support/wait.h"

namespace marlowen {
namespace {

using testing::EntryColor;
using testing::ProgramFixture;

enum class Leave { Esc, CloseBox };

const char* Name(Leave leave)
{
    switch (leave) {
    case Leave::Esc: return "Esc";
    case Leave::CloseBox: return "the close box";
    }
    return "";
}

// The club opens the setups window, modally, beside the book; `meanwhile`
// runs in it, then the user leaves it as `leave` says.
void UseTheSetups(ProgramFixture& f, Leave leave, const std::function<void(Form3&)>& meanwhile = {})
{
    Form3& s = *f.form3;
    bool left = false;
    QTimer::singleShot(0, &s, [&] {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&s));
        if (meanwhile)
            meanwhile(s);
        switch (leave) {
        case Leave::Esc: QTest::keyClick(s.windowHandle(), Qt::Key_Escape); break;
        case Leave::CloseBox: {
            // The window system's close request: a spontaneous close event.
            QCloseEvent e;
            QApplication::sendEvent(s.windowHandle(), &e);
            break;
        }
        }
        left = true;
    });
    QTimer failsafe;
    failsafe.setSingleShot(true);
    failsafe.callOnTimeout(&s, [&s] { s.hide(); });
    failsafe.start(5000);
    f.form1->Label2_Click();
    ASSERT_TRUE(left && failsafe.isActive()) << "the setups window was not left by " << Name(leave);
    ASSERT_FALSE(s.isVisible());
}

// Turns forward until the book refuses, noting each counter and every
// colour the pages show on the way.
struct Walk {
    std::vector<QString> counters;
    std::set<QRgb> colours;
};

Walk TurnToTheEnd(ProgramFixture& f)
{
    Walk walk;
    walk.colours = {f.LeftPageCentre(), f.RightPageCentre()};
    for (int turns = 0; turns < 20; ++turns) {
        const int before = f.app.state.CurrentIndex;
        f.form2->Command1_Click();
        if (f.app.state.CurrentIndex == before)
            break;
        walk.counters.push_back(f.Counter());
        walk.colours.insert(f.LeftPageCentre());
        walk.colours.insert(f.RightPageCentre());
    }
    return walk;
}

std::set<QRgb> Colours(int count)
{
    std::set<QRgb> all;
    for (int i = 0; i < count; ++i)
        all.insert(EntryColor(i));
    return all;
}

// Types a number into the page-number box and presses Enter; answers
// whether the box took it.
bool GoToPage(ProgramFixture& f, int number)
{
    Form1& b = *f.form1;
    b.Label3_DblClick();
    b.Text1->setText(QString::number(number));
    int enter = 13;
    b.Text1_KeyPress(enter);
    const bool taken = b.Text1->isHidden();
    b.Text1->hide();
    return taken;
}

TEST(LeavingTheSetups, TheTurnsReachEveryPictureAndTheCounterCountsThem)
{
    const struct {
        int pictures;
        std::vector<QString> counters;
    } albums[] = {
        {9, {"3/9", "5/9", "7/9", "9/9"}},
        {10, {"3/10", "5/10", "7/10", "9/10"}},
    };
    for (const auto& album : albums) {
        for (const Leave leave : {Leave::Esc, Leave::CloseBox}) {
            SCOPED_TRACE(std::to_string(album.pictures) + " pictures, left by " + Name(leave));
            ProgramFixture f;
            f.app.state.RollStep = 100;
            f.MakeAlbum(album.pictures);
            f.form3->Command3_Click();
            UseTheSetups(f, leave);
            EXPECT_EQ(f.Counter(), QString("1/%1").arg(album.pictures));

            const Walk walk = TurnToTheEnd(f);
            EXPECT_EQ(walk.counters, album.counters);
            std::set<QRgb> pictures = walk.colours;
            for (QRgb c : Colours(album.pictures))
                EXPECT_EQ(pictures.erase(c), 1u) << "picture " << qRed(c) << "," << qGreen(c) << "," << qBlue(c)
                                                 << " never showed";

            // The box takes every number up to the total, and no more.
            EXPECT_TRUE(GoToPage(f, album.pictures));
            EXPECT_EQ(f.app.state.CurrentIndex, album.pictures);
            EXPECT_EQ(f.Counter(), QString("%1/%1").arg(album.pictures));
            EXPECT_EQ(f.LeftPageCentre(), EntryColor(album.pictures - 1));
            EXPECT_FALSE(GoToPage(f, album.pictures + 1));
        }
    }
}

TEST(LeavingTheSetups, TheCounterCountsWhatTheListHoldsOnceTheWindowIsLeft)
{
    for (const Leave leave : {Leave::Esc, Leave::CloseBox}) {
        SCOPED_TRACE(Name(leave));
        ProgramFixture f;
        f.app.state.RollStep = 100;
        f.MakeAlbum(9);
        f.form3->Command3_Click();
        const std::filesystem::path more = f.scratch.Path("more");
        std::filesystem::create_directories(more);
        QImage extra(40, 30, QImage::Format_RGB32);
        extra.fill(EntryColor(9));
        ASSERT_TRUE(extra.save(QString::fromStdString((more / "extra.bmp").string())));
        // The user adds a picture and leaves: the book still shows its
        // spread, and counts the ten pictures there are now.
        UseTheSetups(f, leave, [&](Form3& s) {
            s.SetFolder(more.string());
            s.Command4_Click();  // "All"
        });
        EXPECT_EQ(f.Counter(), "1/10");
        const Walk walk = TurnToTheEnd(f);
        EXPECT_EQ(walk.counters, (std::vector<QString>{"3/10", "5/10", "7/10", "9/10"}));
        EXPECT_EQ(f.LeftPageCentre(), EntryColor(8));
        EXPECT_EQ(f.RightPageCentre(), EntryColor(9));
    }
}

TEST(LeavingTheSetups, AFullAlbumReachesItsLastPicture)
{
    // An album file may hold the list's whole 32767 entries, leaving no
    // room for the book's empty entry.
    ProgramFixture f;
    f.app.state.RollStep = 100;
    f.MakeAlbum(2);
    Album album = f.app.state.album;
    while (album.Count() < kMaxEntries - 1)
        album.Append("entry0.bmp", f.scratch.Path());
    album.Append("entry1.bmp", f.scratch.Path());
    f.form3->List1->ReplaceAlbum(album);
    f.form3->Command3_Click();
    ASSERT_EQ(f.form3->List1->ListCount(), kMaxEntries);
    EXPECT_EQ(f.Counter(), "1/32767");

    f.app.state.CurrentIndex = kMaxEntries - 2;
    f.form2->Command1_Click();
    EXPECT_EQ(f.app.state.CurrentIndex, kMaxEntries);
    EXPECT_EQ(f.Counter(), "32767/32767");
    EXPECT_EQ(f.LeftPageCentre(), EntryColor(1));

    // The page-number box takes the last picture's number too, and no more.
    Form1& b = *f.form1;
    const auto type = [&b](const char* number) {
        b.Text1->setText(number);
        b.Text1->show();
        int enter = 13;
        b.Text1_KeyPress(enter);
    };
    f.app.state.CurrentIndex = 1;
    type("32768");
    EXPECT_EQ(f.app.state.CurrentIndex, 1);
    EXPECT_FALSE(b.Text1->isHidden()) << "the box took a number past the last picture";
    type("32767");
    EXPECT_EQ(f.app.state.CurrentIndex, kMaxEntries) << "the box refused the last picture";
    EXPECT_TRUE(b.Text1->isHidden());
}

}  // namespace
}  // namespace marlowen
