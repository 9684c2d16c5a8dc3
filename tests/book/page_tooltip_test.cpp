// What hovering over the book says: why a page shows the fallback picture,
// what the "X" and the club do; and why an album named at start was not
// opened.

#include <gtest/gtest.h>

#include <QHelpEvent>
#include <QLabel>
#include <QMessageBox>
#include <QTextDocument>
#include <QToolTip>
#include <sys/stat.h>

#include "album/album_file.h"
#include "bomb_fixture.h"
#include "file_change.h"
#include "platform/canvas.h"
#include "platform/settings.h"
#include "../support/program_fixture.h"
#include "../support/wait.h"

namespace marlowen {
namespace {

using testing::ProgramFixture;

// Hovers over the middle of `widget` as the window system does, and gives
// the tooltip's text as the user reads it: empty when none shows.
QString Hover(QWidget* widget)
{
    // A tooltip shown before goes first (it fades).
    QToolTip::hideText();
    if (!testing::WaitFor([] { return !QToolTip::isVisible(); }, 5000))
        return "a tooltip that never went";
    const QPoint at = widget->rect().center();
    QHelpEvent e(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &e);
    if (!QToolTip::isVisible())
        return {};
    QTextDocument shown;
    shown.setHtml(QToolTip::text());
    return shown.toPlainText().replace(QChar::LineSeparator, '\n').replace(QChar::ParagraphSeparator, '\n');
}

bool WriteBytes(const std::string& path, const QByteArray& bytes)
{
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

TEST(PageToolTip, AFallbackPageSaysWhichFileAndWhy)
{
    ProgramFixture f;
    f.app.arguments = {f.SaveAlbum(2)};
    f.StartBook();
    const std::string folder = f.scratch.Path();
    const QByteArray jpeg = bombtest::SmallJpeg(false);
    ASSERT_TRUE(WriteBytes(folder + "locked.jpg", jpeg));
    ASSERT_EQ(::chmod((folder + "locked.jpg").c_str(), 0), 0);
    ASSERT_TRUE(WriteBytes(folder + "cut.jpg", jpeg.left(jpeg.indexOf(QByteArray("\xFF\xDA", 2)))));
    ASSERT_TRUE(WriteBytes(folder + "junk.bmp", QByteArray("BM\x01\x02\x03\x04\x05\x06", 8)));
    ASSERT_TRUE(WriteBytes(folder + "bomb.jpg", bombtest::JpegBomb(40000, 30000, false)));
    ASSERT_TRUE(WriteBytes(folder + "a.jpg", jpeg));
    struct Case {
        const char* what;
        std::string name;
        QString shown;  // the path as the tooltip shows it
        QString reason;
    } const cases[] = {
        {"missing, with markup in its name", "<b>x</b>&amp;.jpg", "<b>x</b>&amp;.jpg",
         "Not found: there is no file by this name."},
        {"unreadable", "locked.jpg", "locked.jpg", "Not allowed to read it."},
        {"incomplete JPEG", "cut.jpg", "cut.jpg", "Not complete: the file ends before its picture does."},
        {"damaged", "junk.bmp", "junk.bmp", "Damaged: what the file holds makes no picture."},
        {"over the budget", "bomb.jpg", "bomb.jpg",
         "Over the picture budget: it promises 40000 \u00d7 30000 pixels, more than the 256 megapixels a picture "
         "may have."},
        {"a NUL byte in the name", std::string("a.jpg\0.png", 10), QString("a.jpg") + QChar(0x2400) + ".png",
         "No file can have this name: it holds a NUL character."},
    };
    // The left page is made on this thread, where files are refused as
    // their permissions say even to root.
    const filetest::PermissionsHold hold;
    ASSERT_FALSE(filetest::Readable(folder + "locked.jpg"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Album album;
        album.Append(c.name, folder);
        album.Append("entry1.bmp", folder);
        f.form3->TakeAlbum(album);
        f.form3->Command3_Click();
        EXPECT_EQ(f.RightPageCentre(), testing::EntryColor(1));
        EXPECT_EQ(Hover(f.form1->PagESQ), QString::fromStdString(folder) + c.shown + "\n" + c.reason);
        // A page that shows its picture says nothing.
        EXPECT_EQ(Hover(f.form1->PagDIR), QString());
    }
}

TEST(PageToolTip, TheReasonFollowsTheTurns)
{
    ProgramFixture f;
    f.app.arguments = {f.SaveAlbum(2)};
    f.StartBook();
    const std::string folder = f.scratch.Path();
    Album album;
    for (const char* name : {"entry0.bmp", "entry1.bmp", "gone2.jpg", "gone3.jpg"})
        album.Append(name, folder);
    f.form3->TakeAlbum(album);
    f.form3->Command3_Click();
    EXPECT_EQ(Hover(f.form1->PagESQ), QString());
    EXPECT_EQ(Hover(f.form1->PagDIR), QString());
    f.form2->Command1_Click();  // forward to entries 2 and 3
    ASSERT_EQ(f.app.state.CurrentIndex, 3);
    EXPECT_EQ(Hover(f.form1->PagESQ),
              QString::fromStdString(folder) + "gone2.jpg\nNot found: there is no file by this name.");
    EXPECT_EQ(Hover(f.form1->PagDIR),
              QString::fromStdString(folder) + "gone3.jpg\nNot found: there is no file by this name.");
}

TEST(BookToolTip, TheXAndTheClubSayWhatTheyDo)
{
    ProgramFixture f;
    f.app.arguments = {f.SaveAlbum(2)};
    f.StartBook();
    EXPECT_EQ(Hover(f.form1->Label1), "End Marlowen");
    EXPECT_EQ(Hover(f.form1->Label2), "Setups: build, open and save albums");
}

// An album named on the command line, or remembered, that cannot be opened
// at start is told once, as a failed "Open Album" is.
TEST(StartFailure, AnAlbumThatCannotBeOpenedSaysWhyOnce)
{
    enum class From { Argument, Remembered };
    struct Case {
        const char* what;
        From from;
        const char* file;       // written under the scratch folder (an absolute one is not), or null
        QByteArray bytes;
        const char* reason;     // empty: no message at all
    } const cases[] = {
        {"named album that does not exist", From::Argument, nullptr, {}, "Cannot read the album: no such file."},
        {"remembered album since deleted", From::Remembered, nullptr, {}, "Cannot read the album: no such file."},
        {"named device", From::Argument, "/dev/null", {}, "Cannot read the album: it is not a file."},
        {"named album that is damaged", From::Argument, "bad.alb", QByteArray(5000, '\xFF'),
         "Cannot read the album: it is damaged or not an album."},
        {"remembered album that is damaged", From::Remembered, "bad.alb", QByteArray(5000, '\xFF'),
         "Cannot read the album: it is damaged or not an album."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramFixture f;
        const std::string path = f.scratch.Path(c.file ? c.file : "gone.alb");
        if (c.file && c.file[0] != '/') {
            ASSERT_TRUE(WriteBytes(path, c.bytes));
        }
        if (c.from == From::Argument)
            f.app.arguments = {path};
        else
            WriteLastAlbum(path);
        f.StartBook();
        const QList<QMessageBox*> boxes = f.form1->findChildren<QMessageBox*>("openFailure");
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes.front()->text(),
                  "The album was not opened from " + QString::fromStdString(path) + ".\n\n" + c.reason);
        EXPECT_EQ(boxes.front()->textFormat(), Qt::PlainText);
        EXPECT_EQ(f.Counter(), QString());
        // Once read, the keyboard is the book's again.
        boxes.front()->accept();
        EXPECT_TRUE(testing::WaitFor([&] { return f.form1->isActiveWindow(); }, 5000));
    }
}

TEST(StartFailure, AnAlbumThatOpensSaysNothing)
{
    ProgramFixture f;
    f.app.arguments = {f.SaveAlbum(2)};
    f.StartBook();
    EXPECT_TRUE(f.form1->findChildren<QMessageBox*>().isEmpty());
    EXPECT_EQ(f.Counter(), "1/2");
}

}  // namespace
}  // namespace marlowen
