// Pictures dropped on the book's pages join the album's end.

#include <gtest/gtest.h>

#include <QImage>
#include <QMimeData>
#include <filesystem>

#include "platform/canvas.h"
#include "../setup/setup_test_support.h"
#include "../support/drop_events.h"
#include "../support/made_pictures.h"
#include "../support/wait.h"

namespace marlowen {
namespace {

namespace fs = std::filesystem;
using testing::DragAndDrop;
using testing::EntryColor;
using testing::FileDrag;
using testing::Names;
using testing::ProgramFixture;
using testing::WriteJpg;

std::string WriteBmp(const std::string& path, QRgb colour)
{
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(colour);
    img.save(QString::fromStdString(path), "BMP");
    return path;
}

constexpr QRgb kRed = 0xFFFF0000u;
constexpr QRgb kBlue = 0xFF0000FFu;

class BookDrop : public ::testing::Test {
protected:
    // The book showing an album of three pictures, as at start.
    void OpenAlbumOfThree()
    {
        f.app.arguments = {f.SaveAlbum(3)};
        f.StartBook();
        ASSERT_EQ(f.Counter(), "1/3");
        ASSERT_EQ(f.form3->List1->ListCount(), 4);  // with the book's empty last entry
    }

    std::string Picture(const std::string& name) const { return f.scratch.Path(name); }

    ProgramFixture f;
};

TEST_F(BookDrop, PicturesJoinTheEndAndShowAfterOk)
{
    OpenAlbumOfThree();
    const std::string red = WriteBmp(Picture("red.bmp"), kRed);
    const std::string cut = Picture("cut.jpg");
    WriteJpg(cut, false);
    const std::string blue = WriteBmp(Picture("blue.bmp"), kBlue);

    const auto outcome = DragAndDrop(f.form1->PagDIR, *FileDrag({red, cut, blue}));
    EXPECT_TRUE(outcome.enterAccepted);
    EXPECT_TRUE(outcome.dropAccepted);
    EXPECT_EQ(outcome.action, Qt::CopyAction);
    // Before the book's empty entry, which stays last.
    EXPECT_EQ(Names(*f.form3), (std::vector<std::string>{"entry0.bmp", "entry1.bmp", "entry2.bmp", "red.bmp", "blue.bmp", ""}));
    EXPECT_EQ(f.app.state.album.FullPath(3), red);
    EXPECT_EQ(f.app.state.album.FullPath(4), blue);
    // The pages stay as they were; the counter counts the new pictures.
    EXPECT_EQ(f.LeftPageCentre(), EntryColor(0));
    EXPECT_EQ(f.RightPageCentre(), EntryColor(1));
    EXPECT_EQ(f.Counter(), "1/5");
    EXPECT_EQ(f.app.state.CurrentIndex, 1);
    EXPECT_EQ(f.form3->List1->ListIndex(), 0);  // as the album was opened

    // The user comes back to the setups, picks the last picture and says "Ok".
    f.form3->Form_Activate();
    f.form3->List1->SetListIndex(4);
    f.form3->Command3_Click();
    EXPECT_EQ(f.LeftPageCentre(), kRed);
    EXPECT_EQ(f.RightPageCentre(), kBlue);
    EXPECT_EQ(f.Counter(), "4/5");
}

TEST_F(BookDrop, TheLeftPageTakesDropsAndASelectedEmptyEntryStaysSelected)
{
    OpenAlbumOfThree();
    // The right page shows the empty entry after the last picture.
    f.form3->List1->SetListIndex(3);
    ASSERT_EQ(f.app.state.CurrentIndex, 3);
    const std::string red = WriteBmp(Picture("red.bmp"), kRed);

    DragAndDrop(f.form1->PagESQ, *FileDrag({red}));
    EXPECT_EQ(Names(*f.form3), (std::vector<std::string>{"entry0.bmp", "entry1.bmp", "entry2.bmp", "red.bmp", ""}));
    EXPECT_EQ(f.form3->List1->ListIndex(), 3);
    EXPECT_EQ(f.app.state.CurrentIndex, 3);
}

TEST_F(BookDrop, OnTheLastSpreadTheEmptyPageShowsTheFirstNewPicture)
{
    OpenAlbumOfThree();
    f.app.state.RollStep = 100;
    f.form2->Command1_Click();  // entry 2 and the empty entry
    ASSERT_EQ(f.app.state.CurrentIndex, 3);
    ASSERT_EQ(f.Counter(), "3/3");
    const QRgb fallback = f.RightPageCentre();
    ASSERT_NE(fallback, EntryColor(2));
    const std::string red = WriteBmp(Picture("red.bmp"), kRed);
    const std::string blue = WriteBmp(Picture("blue.bmp"), kBlue);

    DragAndDrop(f.form1->PagDIR, *FileDrag({red, blue}));
    EXPECT_EQ(Names(*f.form3), (std::vector<std::string>{"entry0.bmp", "entry1.bmp", "entry2.bmp", "red.bmp", "blue.bmp", ""}));
    // The right page's entry is now the first dropped picture: the page
    // shows it, and a click on it opens it.
    EXPECT_EQ(f.LeftPageCentre(), EntryColor(2));
    EXPECT_EQ(f.RightPageCentre(), kRed);
    EXPECT_EQ(f.Counter(), "3/5");
    f.form1->PagDIR_Click();
    EXPECT_EQ(f.app.state.ViewPath, red);

    // The next turn goes on from there.
    f.form2->Command1_Click();
    EXPECT_EQ(f.LeftPageCentre(), kBlue);
    EXPECT_EQ(f.Counter(), "5/5");
}

// A phone's photograph, a screenshot and a download dropped on the last
// spread: the empty page shows the first of them, and the next turn the
// others, each read by its own format's loader.
TEST_F(BookDrop, PicturesOfTheNewFormatsShowOnTheEmptyPage)
{
    OpenAlbumOfThree();
    f.app.state.RollStep = 100;
    f.form2->Command1_Click();
    ASSERT_EQ(f.Counter(), "3/3");
    const std::string png = testing::MakePicture(testing::Made::Png, Picture("Screenshot.png"), "#0000ff");
    const std::string heic = testing::MakePicture(testing::Made::Heic, Picture("IMG_2041.HEIC"), "#ff0000");
    const std::string jfif = testing::MakePicture(testing::Made::Jpeg, Picture("download.jfif"), "#00ff00");

    DragAndDrop(f.form1->PagDIR, *FileDrag({png, heic, jfif}));
    EXPECT_EQ(Names(*f.form3), (std::vector<std::string>{"entry0.bmp", "entry1.bmp", "entry2.bmp", "Screenshot.png",
                                                          "IMG_2041.HEIC", "download.jfif", ""}));
    EXPECT_EQ(f.RightPageCentre(), kBlue);
    EXPECT_EQ(f.Counter(), "3/6");

    // As near their colours as their coding keeps them.
    f.form2->Command1_Click();
    const QRgb left = f.LeftPageCentre(), right = f.RightPageCentre();
    EXPECT_GE(qRed(left), 230);
    EXPECT_LE(qGreen(left), 25);
    EXPECT_LE(qBlue(left), 25);
    EXPECT_LE(qRed(right), 25);
    EXPECT_GE(qGreen(right), 230);
    EXPECT_LE(qBlue(right), 25);
}

TEST_F(BookDrop, TheCounterCountsTheNewPicturesAfterTheSetupsWereClosed)
{
    // Back from the setups window by its close box, the book still shows
    // its spread, but the list no longer ends with the book's empty entry.
    OpenAlbumOfThree();
    f.form3->show();
    ASSERT_TRUE(testing::WaitFor([&] { return f.form3->isActiveWindow(); }, 5000));
    ASSERT_EQ(f.form3->List1->ListCount(), 3);
    f.form3->hide();
    ASSERT_EQ(f.Counter(), "1/3");

    DragAndDrop(f.form1->PagDIR, *FileDrag({WriteBmp(Picture("red.bmp"), kRed)}));
    EXPECT_EQ(Names(*f.form3), (std::vector<std::string>{"entry0.bmp", "entry1.bmp", "entry2.bmp", "red.bmp"}));
    EXPECT_EQ(f.Counter(), "1/4");
    EXPECT_EQ(f.LeftPageCentre(), EntryColor(0));
    EXPECT_EQ(f.RightPageCentre(), EntryColor(1));
}

TEST_F(BookDrop, WithoutAnAlbumShownThePicturesWaitForOk)
{
    f.StartBook();  // no album known: the setups were shown and left
    ASSERT_EQ(f.form3->List1->ListCount(), 0);
    const std::string folder = f.scratch.Path("folder");
    fs::create_directories(folder);
    WriteBmp(folder + "/b.bmp", kBlue);
    WriteBmp(folder + "/a.bmp", kRed);

    DragAndDrop(f.form1->PagDIR, *FileDrag({folder}));
    EXPECT_EQ(Names(*f.form3), (std::vector<std::string>{"a.bmp", "b.bmp"}));
    EXPECT_EQ(f.Counter(), "");
    EXPECT_EQ(f.RightPageCentre(), 0xFFFFFFFFu);  // still an empty page

    f.form3->Command3_Click();
    EXPECT_EQ(f.LeftPageCentre(), kRed);
    EXPECT_EQ(f.RightPageCentre(), kBlue);
    EXPECT_EQ(f.Counter(), "1/2");
}

TEST_F(BookDrop, TextOrAWebAddressIsRefused)
{
    OpenAlbumOfThree();
    const Album before = f.app.state.album;
    QMimeData text;
    text.setText(QString::fromStdString(WriteBmp(Picture("red.bmp"), kRed)));
    QMimeData web;
    web.setUrls({QUrl("https://example.com/red.bmp")});
    for (const QMimeData* data : {&text, &web}) {
        const auto outcome = DragAndDrop(f.form1->PagDIR, *data);
        EXPECT_FALSE(outcome.enterAccepted);
        EXPECT_FALSE(outcome.dropAccepted);
    }
    EXPECT_EQ(f.app.state.album, before);
    EXPECT_EQ(f.Counter(), "1/3");
}

}  // namespace
}  // namespace marlowen
