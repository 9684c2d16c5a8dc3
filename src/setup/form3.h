#pragma once

#include <QDialog>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QScrollBar;

namespace marlowen {

struct Program;
class AlbumListBox;
class FolderListBox;
class FileListBox;

// The setups window, "Marlowen - Setups": where the album is built and
// edited. Created hidden at start-up and never destroyed while the program
// runs; its list box holds the album for the whole run.
class Form3 : public QDialog {
    Q_OBJECT
public:
    Form3(Program& program, QWidget* owner);
    ~Form3() override;

    AlbumListBox* List1;
    QComboBox* Drive1;
    FolderListBox* Dir1;
    FileListBox* File1;
    QCheckBox* Aspect;
    QScrollBar* VScroll1;
    QLabel* Label2;
    QPushButton* Command3;

    // Reads an album file into the model; does not show it.
    void Cmd_Open(const std::string& path);
    // "Ok": shows the spread at CurrentIndex in the book and hides this window.
    void Command3_Click();

    // Points the drive and folder lists at a folder.
    void SetFolder(const std::string& folder);

protected:
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    void reject() override;

private:
    void Form_Activate();
    void VScroll1_Change();
    void List1_Click();

    Program& app_;
};

}  // namespace marlowen
