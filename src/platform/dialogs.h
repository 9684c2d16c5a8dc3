#pragma once

#include <QString>
#include <functional>
#include <string>

class QWidget;

namespace marlowen {

// A file dialog as the program asks for it, already in Qt's terms.
struct FileDialogRequest {
    QWidget* owner = nullptr;
    bool save = false;
    QString title;
    // Qt's form: "Album files (*.alb)", pairs joined by ";;".
    QString nameFilter;
    // Empty: the dialog's own default folder.
    QString initialFolder;
    // Without a leading dot: "alb".
    QString defaultSuffix;
    bool confirmOverwrite = false;  // save: ask before replacing a file
    bool fileMustExist = false;     // open: only an existing file is accepted
    bool folder = false;            // asks for an existing folder, not a file
};

// Runs the dialog and answers the chosen path, or an empty text for cancel.
using FileDialogRunner = std::function<QString(const FileDialogRequest&)>;

// The album open and save dialogs.
namespace Commondialog {

// Filters are written "Description|pattern|Description|pattern", with several
// patterns of one pair separated by ";" ("Pictures|*.bmp;*.jpg").
// Both return the chosen path, or an empty text when the user cancels.
std::string ShowOpenDialog(QWidget* owner, const std::string& filter, const std::string& title,
                           const std::string& initialFolder);
std::string ShowSaveDialog(QWidget* owner, const std::string& filter, const std::string& defaultExtension,
                           const std::string& title, const std::string& initialFolder);

// Asks for an existing folder; answers it, or an empty text on cancel.
std::string ShowFolderDialog(QWidget* owner, const std::string& title, const std::string& initialFolder);

// "Album files|*.alb" -> "Album files (*.alb)".
QString NameFilter(const std::string& filter);

// Replaces the real dialogs (tests script them this way); an empty runner
// brings the real ones back.
void SetRunner(FileDialogRunner runner);

}  // namespace Commondialog

}  // namespace marlowen
