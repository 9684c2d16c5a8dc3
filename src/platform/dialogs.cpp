#include "platform/dialogs.h"

#include <QFileDialog>
#include <QStringList>

namespace marlowen::Commondialog {

namespace {

// Created empty at first use; returned by reference so that SetRunner can replace it.
FileDialogRunner& Runner()
{
    static FileDialogRunner runner;
    return runner;
}

QString RunQtDialog(const FileDialogRequest& r)
{
    QFileDialog dialog(r.owner, r.title, r.initialFolder, r.nameFilter);
    if (r.folder) {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
    } else if (r.save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(r.defaultSuffix);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !r.confirmOverwrite);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(r.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    }
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.first();
}

std::string Run(const FileDialogRequest& request)
{
    const QString path = Runner() ? Runner()(request) : RunQtDialog(request);
    return path.toStdString();
}

}  // namespace

// Turns pairs of description and patterns into Qt's form: "Photos|*.jpg;*.png|All|*.*" becomes
// "Photos (*.jpg *.png);;All (*.*)".
QString NameFilter(const std::string& filter)
{
    QString text = QString::fromStdString(filter);
    if (!text.endsWith('|'))
        text += '|';
    const QStringList parts = text.split('|');
    QStringList filters;
    // The last part is the empty text after the final "|".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        // A last description without patterns must not take the closing empty part as its own; it
        // falls back to "*", so "Photos" gives "Photos (*)".
        QString patterns = i + 2 < parts.size() ? parts[i + 1].trimmed() : QString();
        patterns.replace(';', ' ');
        if (patterns.isEmpty())
            patterns = "*";
        filters += description.isEmpty() ? patterns : description + " (" + patterns + ")";
    }
    return filters.join(";;");
}

std::string ShowOpenDialog(QWidget* owner, const std::string& filter, const std::string& title,
                           const std::string& initialFolder)
{
    FileDialogRequest r;
    r.owner = owner;
    r.title = QString::fromStdString(title);
    r.nameFilter = NameFilter(filter);
    r.initialFolder = QString::fromStdString(initialFolder);
    r.fileMustExist = true;
    return Run(r);
}

std::string ShowSaveDialog(QWidget* owner, const std::string& filter, const std::string& defaultExtension,
                           const std::string& title, const std::string& initialFolder)
{
    FileDialogRequest r;
    r.owner = owner;
    r.save = true;
    r.title = QString::fromStdString(title);
    r.nameFilter = NameFilter(filter);
    r.initialFolder = QString::fromStdString(initialFolder);
    QString suffix = QString::fromStdString(defaultExtension);
    // Accepts the extension with or without its dot: ".jpg" and "jpg" both give "jpg".
    while (suffix.startsWith('.'))
        suffix.remove(0, 1);
    r.defaultSuffix = suffix;
    r.confirmOverwrite = true;
    return Run(r);
}

std::string ShowFolderDialog(QWidget* owner, const std::string& title, const std::string& initialFolder)
{
    FileDialogRequest r;
    r.owner = owner;
    r.folder = true;
    r.title = QString::fromStdString(title);
    r.initialFolder = QString::fromStdString(initialFolder);
    return Run(r);
}

// Applies to every later dialog; an empty runner brings the Qt dialog back.
void SetRunner(FileDialogRunner runner)
{
    Runner() = std::move(runner);
}

}  // namespace marlowen::Commondialog
