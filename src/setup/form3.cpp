#include "setup/form3.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStorageInfo>
#include <cstdlib>

#include "album/album_file.h"
#include "book/form1.h"
#include "book/program.h"
#include "platform/canvas.h"
#include "setup/album_list_box.h"
#include "setup/file_controls.h"
#include "turn/form2.h"

namespace marlowen {

Form3::Form3(Program& program, QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::WindowCloseButtonHint | Qt::WindowTitleHint), app_(program)
{
    setObjectName("Form3");
    setWindowTitle("Marlowen - Setups");
    setModal(true);

    List1 = new AlbumListBox(app_.state, this);
    Drive1 = new QComboBox(this);
    for (const QFileInfo& root : QDir::drives())
        Drive1->addItem(root.absoluteFilePath());
    Dir1 = new FolderListBox(this);
    File1 = new FileListBox(this);
    Aspect = new QCheckBox("Aspect Rate", this);
    VScroll1 = new QScrollBar(Qt::Vertical, this);
    VScroll1->setRange(-100, -1);
    VScroll1->setValue(-5);
    Label2 = new QLabel("5", this);
    Label2->setFrameShape(QFrame::Box);
    Label2->setAlignment(Qt::AlignCenter);
    Command3 = new QPushButton("Ok", this);

    auto* grid = new QGridLayout(this);
    grid->addWidget(Drive1, 0, 0);
    grid->addWidget(Dir1, 1, 0);
    grid->addWidget(File1, 2, 0);
    grid->addWidget(List1, 0, 1, 3, 1);
    grid->addWidget(VScroll1, 0, 2);
    grid->addWidget(Label2, 0, 3);
    grid->addWidget(Aspect, 3, 0);
    grid->addWidget(Command3, 3, 1);

    connect(Drive1, &QComboBox::currentTextChanged, this, [this](const QString& drive) {
        if (!Dir1->SetPath(drive.toStdString()) && Drive1->count() > 0)
            Drive1->setCurrentIndex(0);
    });
    connect(Dir1, &FolderListBox::Change, this, [this] { File1->SetPath(Dir1->Path()); });
    connect(List1, &AlbumListBox::Click, this, &Form3::List1_Click);
    connect(VScroll1, &QScrollBar::valueChanged, this, &Form3::VScroll1_Change);
    connect(Command3, &QPushButton::clicked, this, &Form3::Command3_Click);
}

Form3::~Form3() = default;

void Form3::SetFolder(const std::string& folder)
{
    Dir1->SetPath(folder);
}

void Form3::Cmd_Open(const std::string& path)
{
    if (path.empty())
        return;
    List1->Clear();
    Album album;
    album.EntryFolders = app_.state.album.EntryFolders;
    if (ReadAlbumFile(path, album) != AlbumFileError::None)
        return;
    List1->ReplaceAlbum(std::move(album));
    app_.state.CurrentIndex = 0;
    List1->SetListIndex(0);
}

void Form3::Command3_Click()
{
    ProgramState& s = app_.state;
    if (s.CurrentIndex % 2 != 0)
        s.CurrentIndex = static_cast<int16_t>(s.CurrentIndex + 1);
    if (s.CurrentIndex == 0)
        s.CurrentIndex = 1;

    Form1& book = *app_.form1;
    Form2& f2 = *app_.form2;
    book.PagESQ->SetPicture(f2.LoadEntry(s.CurrentIndex - 1));
    book.PagDIR->SetPicture(f2.LoadEntry(s.CurrentIndex));
    f2.StripR(book.PagDIR->Drawing());
    f2.StripL(book.PagESQ->Drawing());
    book.PagDIR->Refresh();
    book.PagESQ->Refresh();

    hide();
    book.activateWindow();
    book.setFocus();

    List1->AddItem(std::string());
    book.SetCounter(s.CurrentIndex, List1->ListCount() - 1);
}

void Form3::List1_Click()
{
    app_.state.CurrentIndex = static_cast<int16_t>(List1->ListIndex());
}

void Form3::VScroll1_Change()
{
    Label2->setText(QString::number(std::abs(VScroll1->value())));
    app_.state.RollStep = static_cast<int16_t>(Label2->text().toInt());
}

void Form3::Form_Activate()
{
    const int n = List1->ListCount();
    if (n > 0 && List1->List(n - 1).empty())
        List1->RemoveItem(n - 1);
}

void Form3::changeEvent(QEvent* e)
{
    QDialog::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        Form_Activate();
}

void Form3::closeEvent(QCloseEvent* e)
{
    // The close box hides the window and keeps everything in it.
    if (e->spontaneous()) {
        e->ignore();
        hide();
        return;
    }
    QDialog::closeEvent(e);
}

void Form3::reject()
{
    hide();
}

}  // namespace marlowen
