#pragma once

#include <QDialog>
#include <array>
#include <memory>
#include <string>

#include "album/album_model.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMessageBox;
class QMenu;
class QMenuBar;
class QPushButton;
class QScrollBar;

namespace marlowen {

struct Program;
class AlbumListBox;
class FolderListBox;
class FileListBox;
class AlbumKeeper;
struct KeptAlbum;

// The setups window, "Marlowen - Setups": where the album is built and
// edited. The book makes it hidden at start-up and keeps it while the
// program runs; its list box `List1` is a view on the album list of the
// program's state.
class Form3 : public QDialog {
    Q_OBJECT
public:
    Form3(Program& program, QWidget* owner);
    ~Form3() override;

    // Controls, named as the program names them.
    std::array<QCheckBox*, 3> Check1{};  // include BMP, JPG, GIF files
    // 0 to 2 the types ("BMP", "JPG", "GIF": the extensions of the file
    // pattern), 3 "Aspect Rate", 4 "Roll step".
    std::array<QLabel*, 5> Label1{};
    QComboBox* Drive1 = nullptr;
    FolderListBox* Dir1 = nullptr;
    FileListBox* File1 = nullptr;
    QPushButton* Command4 = nullptr;  // "All"
    QPushButton* Command2 = nullptr;  // "Clear"
    QPushButton* Command1 = nullptr;  // the double arrow: add the selected files
    AlbumListBox* List1 = nullptr;
    QPushButton* Command3 = nullptr;  // "Ok"
    QCheckBox* Aspect = nullptr;      // keep each image's proportions
    QScrollBar* VScroll1 = nullptr;   // the roll step, -100 (top) to -1
    QLabel* Label2 = nullptr;         // shows the roll step

    // The menu "Files".
    QMenuBar* MenuBar = nullptr;
    QMenu* Files = nullptr;
    QAction* Open_Album = nullptr;
    QAction* Save_Album = nullptr;
    QAction* Scan_view = nullptr;
    QAction* Find_Moved = nullptr;  // points a moved folder's entries at its new place
    QAction* About = nullptr;
    QAction* Exit = nullptr;

    // Reads an album file into the model and selects its first entry; does
    // not show it. An empty path does nothing. The album is replaced only
    // once the whole file has been read: when it cannot be, the list, the
    // folders and CurrentIndex stay as they were, `failure` (when given)
    // gets the reason for the user, and the answer is false.
    bool Cmd_Open(const std::string& path, std::string* failure = nullptr);
    // Puts an album made elsewhere (read from a file, found in a folder)
    // into the list and selects its first entry; does not show it.
    void TakeAlbum(Album album);
    // Puts an album kept unsaved back into the list, as unsaved: "Save"
    // proposes its file name, if it had one.
    void TakeKeptAlbum(KeptAlbum kept);
    // Keeps the list's album in the state folder while it is unsaved.
    AlbumKeeper& Keeper() { return *keeper_; }
    // "Ok": shows the spread at CurrentIndex in the book and hides this window.
    void Command3_Click();

    // Points the drive and folder lists at a folder.
    void SetFolder(const std::string& folder);

    // Event handlers.
    void Check1_Click(int index);
    void Drive1_Change();
    void Dir1_Change();
    void Command1_Click();
    void Command4_Click();
    void Command2_Click();
    void List1_Click();
    void List1_KeyDown(int keyCode, bool shift);
    void VScroll1_Change();
    void Form_Activate();
    void Open_Album_Click();
    void Save_Album_Click();
    // Tells the user that a save failed, and why (the system's reason).
    void ShowSaveFailure(const std::string& path, const std::string& reason);
    // Tells the user that the album at `path` was not opened, and why, over
    // `over` (this window when null): the message, which deletes itself
    // once read.
    QMessageBox* ShowOpenFailure(const std::string& path, const std::string& reason, QWidget* over = nullptr);
    void Scan_view_Click();
    // Asks where the folder of a missing entry (the selected one, else the
    // first) is now, re-points every entry under it whose file is there, in
    // one step, and says how many were.
    void Find_Moved_Click();
    // Ctrl+Z and Ctrl+Shift+Z: take the last change of the list back, and
    // again.
    void Undo_Click();
    void Redo_Click();
    void About_Click();
    void Exit_Click();

    // The folder of the album last chosen in the open dialog; where the
    // next open dialog starts.
    const std::string& OpenAlbumFolder() const { return openAlbumFolder_; }

signals:
    // The window has been left: by "Ok", which showed the album, or by Esc
    // or the close box, which left the book's spread as it was.
    void Left(bool albumShown);

protected:
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void reject() override;

private:
    void BuildControls(QWidget* panel);
    void BuildMenu();
    void BuildUndoKeys();
    // Moves the book's place with the selection a step back or again left.
    void FollowHistory(bool stepped);
    // The folder of the selected entry when its file is missing, else of
    // the first entry whose file is; empty when none is.
    std::string MissingFolder() const;
    // A note over this window, named `name`, not waited for.
    void ShowNote(const char* name, const std::string& text);
    // Appends files of File1 whose check passes; with onlySelected the
    // others are skipped and every file added is deselected.
    void AddFiles(bool onlySelected);
    // A message box over this window, named `name`: what failed, then why.
    QMessageBox* ShowFailure(const char* name, const std::string& what, const std::string& reason,
                             QWidget* over = nullptr);
    // The close box, and Esc: hides the window, keeping everything in it.
    void HideByCloseBox();

    Program& app_;
    std::string openAlbumFolder_;
    std::unique_ptr<AlbumKeeper> keeper_;
    std::string keptFileName_;  // what "Save" proposes for a kept album taken up
};

}  // namespace marlowen
