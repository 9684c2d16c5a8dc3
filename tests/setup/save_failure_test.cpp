// A save from the setups window that fails, or has nothing to write, tells
// the user why and keeps "Last"; a save that succeeds says nothing.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "album/album_file.h"
#include "platform/dialogs.h"
#include "platform/settings.h"
#include "setup_test_support.h"
#include "../support/shown_text.h"
#include "../support/wait.h"

namespace marlowen {
namespace {

namespace fs = std::filesystem;
using testing::ProgramFixture;

// Answers every save or open dialog with `path`.
class AnswerDialogs {
public:
    // The runner keeps its own copy of the path, so it does not depend on the caller's string
    // staying alive.
    explicit AnswerDialogs(const std::string& path)
    {
        Commondialog::SetRunner([path](const FileDialogRequest&) { return QString::fromStdString(path); });
    }
    // The runner is shared by the whole program, so it is reset when the object goes out of scope.
    // Keep the object alive across the click that opens the dialog.
    ~AnswerDialogs() { Commondialog::SetRunner({}); }
};

// Finds the message by its object name among the window's children, and gives null when there is
// none. Both tests rely on that null as the sign for no message.
QMessageBox* SaveFailureBox(QWidget& owner)
{
    return owner.findChild<QMessageBox*>("saveFailure");
}

TEST(SaveFailure, AFailedSaveNamesTheReasonAndKeepsLast)
{
    const struct {
        const char* what;
        std::string answer;  // in the scratch folder
        const char* reason;
    } cases[] = {
        {"missing folder", "no/such/folder/x.alb", "Cannot write the album: no such folder."},
        {"folder is a file", "a-file/x.alb", "Cannot write the album: a part of the path is not a folder."},
        {"a pipe in the album's place", "pipe.alb", "Cannot write the album: not a regular file."},
        // The path is shown as it is, not read as markup.
        {"a folder named like markup", "<b>Bold</b> & <i>it/x.alb", "Cannot write the album: no such folder."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramFixture f;
        f.MakeAlbum(3);
        std::ofstream(f.scratch.Path("a-file")) << "x";
        ASSERT_EQ(::mkfifo(f.scratch.Path("pipe.alb").c_str(), 0644), 0);
        WriteLastAlbum("/kept.alb");
        const std::string path = f.scratch.Path(c.answer);
        AnswerDialogs dialogs(path);

        f.form3->Save_Album_Click();

        QMessageBox* box = SaveFailureBox(*f.form3);
        ASSERT_NE(box, nullptr) << "no message after a failed save";
        EXPECT_TRUE(QTest::qWaitForWindowExposed(box, 5000));
        EXPECT_EQ(box->windowTitle(), "Brisvane");
        EXPECT_EQ(box->icon(), QMessageBox::Warning);
        EXPECT_EQ(testing::ShownText(box->text(), box->textFormat()),
                  "The album was not saved to " + path + ".\n\n" + c.reason);
        EXPECT_EQ(ReadLastAlbum(), "/kept.alb");

        // OK closes it and the setups window goes on.
        box->button(QMessageBox::Ok)->click();
        EXPECT_TRUE(testing::WaitFor([&] { return SaveFailureBox(*f.form3) == nullptr; }, 5000))
            << "the message stays after OK";
        EXPECT_EQ(f.form3->List1->ListCount(), 3);
    }
}

TEST(SaveFailure, ASuccessfulSaveShowsNoMessage)
{
    ProgramFixture f;
    f.MakeAlbum(2);
    const std::string saved = f.scratch.Path("saved.alb");
    {
        AnswerDialogs dialogs(saved);
        f.form3->Save_Album_Click();
    }
    EXPECT_EQ(ReadLastAlbum(), saved);
    EXPECT_TRUE(fs::exists(saved));
    QCoreApplication::processEvents();
    EXPECT_EQ(SaveFailureBox(*f.form3), nullptr);
    EXPECT_TRUE(f.form3->findChildren<QMessageBox*>().isEmpty());
}

TEST(SaveFailure, AnAlbumWithoutPicturesIsNotSavedAndTheUserLearnsWhy)
{
    // Emptied by "Clear", or never filled; the book's empty entry, when the
    // list holds it, is no picture either.
    for (const bool trailingEntry : {false, true}) {
        SCOPED_TRACE(trailingEntry ? "the book's empty entry only" : "an empty list");
        ProgramFixture f;
        f.MakeAlbum(2);
        f.form3->List1->Clear();
        if (trailingEntry)
            f.form3->List1->AddItem(std::string());
        WriteLastAlbum("/kept.alb");
        int asked = 0;
        Commondialog::SetRunner([&](const FileDialogRequest&) {
            ++asked;
            return QString::fromStdString(f.scratch.Path("empty.alb"));
        });
        f.form3->Save_Album_Click();
        Commondialog::SetRunner({});

        QMessageBox* box = SaveFailureBox(*f.form3);
        ASSERT_NE(box, nullptr) << "nothing was saved, and the user was not told";
        EXPECT_TRUE(QTest::qWaitForWindowExposed(box, 5000));
        EXPECT_EQ(box->windowTitle(), "Brisvane");
        EXPECT_EQ(box->icon(), QMessageBox::Warning);
        EXPECT_EQ(box->text().toStdString(), "The album was not saved.\n\nIt holds no pictures: add some first.");
        EXPECT_EQ(asked, 0) << "a file was asked for, to save nothing";
        EXPECT_FALSE(fs::exists(f.scratch.Path("empty.alb")));
        EXPECT_EQ(ReadLastAlbum(), "/kept.alb");
        box->button(QMessageBox::Ok)->click();
        EXPECT_TRUE(testing::WaitFor([&] { return SaveFailureBox(*f.form3) == nullptr; }, 5000));
    }
}

}  // namespace
}  // namespace marlowen
