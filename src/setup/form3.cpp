#include "setup/form3.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>
#include <cstdlib>
#include <filesystem>

#include "album/album_file.h"
#include "album/relink.h"
#include "state/program.h"
#include "formats/completeness.h"
#include "formats/picture_loader.h"
#include "platform/canvas.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/program_folder.h"
#include "platform/refuse_minimise.h"
#include "platform/settings.h"
#include "platform/twips.h"
#include "setup/album_drop.h"
#include "setup/album_list_box.h"
#include "setup/file_controls.h"
#include "setup/kept_album.h"

#ifdef MARLOWEN_HAVE_SCANNER
#include "scan/form5.h"
#endif

namespace marlowen {

namespace {

// The window's size as the book gives it, and so its design size.
constexpr double kWidthTwips = 5940;
constexpr double kHeightTwips = 4890;

constexpr uint32_t kFrameColor = 0x00C0C0C0;
constexpr char16_t kDoubleArrowRight = 0x21D2;

// The room under the menu: white, the background picture at its top-left
// corner, and a rounded grey frame around the controls.
class SetupsPanel : public QWidget {
public:
    explicit SetupsPanel(QWidget* parent) : QWidget(parent)
    {
        const QImage back = ReadPicture(ArtPath("setups_back.png"));
        if (!back.isNull())
            back_ = QPixmap::fromImage(back);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        if (!back_.isNull())
            p.drawPixmap(0, 0, back_);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor::fromRgb(FromColorRef(kFrameColor)), 1.0));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(3.5, 3.5, -3.5, -3.5), 8, 8);
    }

private:
    QPixmap back_;
};

QLabel* MakeLabel(QWidget* parent, const QString& text, const QRect& place)
{
    auto* l = new QLabel(text, parent);
    l->setGeometry(place);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return l;
}

QPushButton* MakeButton(QWidget* parent, const QString& text, const QRect& place)
{
    auto* b = new QPushButton(text, parent);
    b->setGeometry(place);
    b->setAutoDefault(false);
    return b;
}

// The Symbol font at 14.25 points, bold; a font without the glyph draws
// nothing at all, so then the default family shows it.
QFont SymbolFont(QChar glyph)
{
    QFont symbol("Symbol");
    symbol.setPointSizeF(14.25);
    symbol.setBold(true);
    if (!QFontMetrics(symbol).inFont(glyph)) {
        QFont fallback;
        fallback.setPointSizeF(14.25);
        fallback.setBold(true);
        return fallback;
    }
    return symbol;
}

// Names drives the way the drive list shows them, for comparing.
QString DriveKey(const QString& path)
{
    QString key = QDir::fromNativeSeparators(path);
    if (!key.endsWith('/'))
        key += '/';
#ifdef Q_OS_WIN
    key = key.toLower();
#endif
    return key;
}

}  // namespace

Form3::Form3(Program& program, QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      app_(program)
{
    setObjectName("Form3");
    setWindowTitle("Marlowen - Setups");
    setModal(true);
    RefuseMinimise(this);
    const QImage icon = ReadPicture(ArtPath("icon.png"));
    if (!icon.isNull())
        setWindowIcon(QPixmap::fromImage(icon));
    setFixedSize(TwipsToPixelsX(kWidthTwips), TwipsToPixelsY(kHeightTwips));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    BuildMenu();
    layout->setMenuBar(MenuBar);
    auto* panel = new SetupsPanel(this);
    layout->addWidget(panel);
    panel->setFixedSize(width(), height() - MenuBar->sizeHint().height());
    BuildControls(panel);
    keeper_ = std::make_unique<AlbumKeeper>(List1->Model(), app_.state.album);
    BuildUndoKeys();
}

Form3::~Form3() = default;

void Form3::BuildMenu()
{
    MenuBar = new QMenuBar(this);
    Files = MenuBar->addMenu("Files");
    Open_Album = Files->addAction("Open Album", this, &Form3::Open_Album_Click);
    Save_Album = Files->addAction("Save Album", this, &Form3::Save_Album_Click);
    Scan_view = Files->addAction("Scan", this, &Form3::Scan_view_Click);
    Find_Moved = Files->addAction("Find Moved Pictures...", this, &Form3::Find_Moved_Click);
    Files->addSeparator();
    About = Files->addAction("About", this, &Form3::About_Click);
    Files->addSeparator();
    Exit = Files->addAction("Exit", this, &Form3::Exit_Click);
}

void Form3::BuildUndoKeys()
{
    auto* undo = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), this, this, &Form3::Undo_Click);
    undo->setObjectName("undoKey");
    auto* redo = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), this, this, &Form3::Redo_Click);
    redo->setObjectName("redoKey");
}

void Form3::BuildControls(QWidget* panel)
{
    // Three columns under a row of options: the folder and its files on the
    // left, the add and clear buttons, the album on the right; "Ok" with the
    // aspect option under the album.
    const int h = panel->height();
    constexpr int top = 12, rowHeight = 22;
    constexpr int leftX = 12, leftW = 150;
    constexpr int buttonsX = 170, buttonsW = 52;
    constexpr int rightX = 230, rightW = 154;
    constexpr int listsTop = 40;
    const int bottom = h - 12;
    const int okHeight = 26;
    const int okTop = bottom - okHeight;

    static const char* const kTypes[3] = {"BMP", "JPG", "GIF"};
    for (int i = 0; i < 3; ++i) {
        const int x = leftX + i * 52;
        Check1[static_cast<size_t>(i)] = new QCheckBox(panel);
        Check1[static_cast<size_t>(i)]->setGeometry(x, top, 18, rowHeight);
        Check1[static_cast<size_t>(i)]->setChecked(true);
        Label1[static_cast<size_t>(i)] = MakeLabel(panel, kTypes[i], QRect(x + 18, top, 32, rowHeight));
        connect(Check1[static_cast<size_t>(i)], &QCheckBox::toggled, this, [this, i] { Check1_Click(i); });
    }

    Label1[4] = MakeLabel(panel, "Roll step", QRect(rightX + 2, top, 70, rowHeight));
    VScroll1 = new QScrollBar(Qt::Vertical, panel);
    VScroll1->setGeometry(rightX + 78, top - 4, 17, 30);
    VScroll1->setRange(-100, -1);
    VScroll1->setSingleStep(1);
    VScroll1->setPageStep(1);
    VScroll1->setValue(-app_.state.RollStep);
    Label2 = new QLabel(QString::number(app_.state.RollStep), panel);
    Label2->setGeometry(rightX + rightW - 52, top, 52, rowHeight);
    Label2->setFrameShape(QFrame::Box);
    Label2->setAlignment(Qt::AlignCenter);
    Label2->setAutoFillBackground(true);
    QPalette white = Label2->palette();
    white.setColor(QPalette::Window, Qt::white);
    Label2->setPalette(white);

    Drive1 = new QComboBox(panel);
    Drive1->setGeometry(leftX, listsTop, leftW, 24);
    for (const QFileInfo& root : QDir::drives())
        Drive1->addItem(QDir::toNativeSeparators(root.absoluteFilePath()));
    Dir1 = new FolderListBox(panel);
    const int dirTop = listsTop + 28;
    const int fileTop = dirTop + 96;
    Dir1->setGeometry(leftX, dirTop, leftW, fileTop - 4 - dirTop);
    File1 = new FileListBox(panel);
    File1->setGeometry(leftX, fileTop, leftW, bottom - fileTop);

    Command4 = MakeButton(panel, "All", QRect(buttonsX, fileTop, buttonsW, 26));
    Command2 = MakeButton(panel, "Clear", QRect(buttonsX, fileTop + 32, buttonsW, 26));
    Command1 = MakeButton(panel, QString(QChar(kDoubleArrowRight)), QRect(buttonsX, fileTop + 64, buttonsW, 32));
    Command1->setFont(SymbolFont(QChar(kDoubleArrowRight)));
    Command1->setToolTip("Add the selected files");

    List1 = new AlbumListBox(app_.state, panel);
    List1->setGeometry(rightX, listsTop, rightW, okTop - 8 - listsTop);
    List1->installEventFilter(this);
    AcceptFileDrops(List1->viewport(), [this](const std::vector<std::string>& paths) {
        const AlbumListModel::Step step(List1->Model());
        AddDroppedPictures(*List1, PicturesFromDrop(paths, File1->Pattern()));
    });

    Aspect = new QCheckBox(panel);
    Aspect->setGeometry(rightX, okTop + 2, 18, rowHeight);
    Aspect->setChecked(app_.state.AspectRate);
    Label1[3] = MakeLabel(panel, "Aspect Rate", QRect(rightX + 18, okTop + 2, 80, rowHeight));
    Command3 = MakeButton(panel, "Ok", QRect(rightX + rightW - 52, okTop, 52, okHeight));

    connect(Drive1, &QComboBox::currentIndexChanged, this, &Form3::Drive1_Change);
    connect(Dir1, &FolderListBox::Change, this, &Form3::Dir1_Change);
    connect(Command1, &QPushButton::clicked, this, &Form3::Command1_Click);
    connect(Command4, &QPushButton::clicked, this, &Form3::Command4_Click);
    connect(Command2, &QPushButton::clicked, this, &Form3::Command2_Click);
    connect(List1, &AlbumListBox::Click, this, &Form3::List1_Click);
    connect(VScroll1, &QScrollBar::valueChanged, this, &Form3::VScroll1_Change);
    // The roll step and "Aspect Rate" are the program's: the book's keys
    // change the step too, and the controls follow whoever changed them.
    connect(&app_.state, &ProgramState::RollStepChanged, VScroll1, [this](int step) { VScroll1->setValue(-step); });
    connect(Aspect, &QCheckBox::toggled, &app_.state, &ProgramState::SetAspectRate);
    connect(&app_.state, &ProgramState::AspectRateChanged, Aspect, &QCheckBox::setChecked);
    connect(Command3, &QPushButton::clicked, this, &Form3::Command3_Click);
}

void Form3::SetFolder(const std::string& folder)
{
    // The drive that holds the folder, chosen without moving the folder
    // list to the drive's root first.
    const QString root = DriveKey(QString::fromStdString(
        std::filesystem::path(NormalFolder(folder)).root_path().string()));
    for (int i = 0; i < Drive1->count(); ++i) {
        if (DriveKey(Drive1->itemText(i)) == root) {
            const QSignalBlocker quiet(Drive1);
            Drive1->setCurrentIndex(i);
            break;
        }
    }
    Dir1->SetPath(folder);
}

// --- File list and album list -----------------------------------------

void Form3::Check1_Click(int)
{
    std::string pattern;
    for (size_t i = 0; i < Check1.size(); ++i) {
        if (Check1[i]->isChecked())
            pattern += "*." + Label1[i]->text().toStdString() + ";";
    }
    if (!pattern.empty())
        pattern.pop_back();
    File1->SetPattern(pattern);
}

void Form3::Drive1_Change()
{
    // A drive that cannot be opened sends the lists back to the first one.
    if (!Dir1->SetPath(QDir::fromNativeSeparators(Drive1->currentText()).toStdString()) && Drive1->count() > 0)
        Drive1->setCurrentIndex(0);
}

void Form3::Dir1_Change()
{
    File1->SetPath(Dir1->Path());
}

void Form3::AddFiles(bool onlySelected)
{
    const std::string folder = WithTrailingSeparator(File1->Path());
    const AlbumListModel::Step step(List1->Model());
    for (int i = 0; i < File1->ListCount(); ++i) {
        if (onlySelected && !File1->Selected(i))
            continue;
        // The album is full: what is left stays as it is. The last place
        // of the list is kept for the empty entry "Ok" adds.
        if (List1->ListCount() >= kMaxAddedEntries)
            break;
        const std::string name = File1->List(i);
        if (!IsPictureComplete(folder + name))
            continue;
        if (onlySelected)
            File1->SetSelected(i, false);
        List1->AddItem(name, folder);
    }
}

void Form3::Command1_Click()
{
    AddFiles(true);
}

void Form3::Command4_Click()
{
    AddFiles(false);
}

void Form3::Command2_Click()
{
    // The folders stay: items added later overwrite their slots.
    const AlbumListModel::Step step(List1->Model());
    List1->Clear();
    app_.state.CurrentIndex = 0;
}

void Form3::List1_Click()
{
    app_.state.CurrentIndex = static_cast<int16_t>(List1->ListIndex());
}

void Form3::List1_KeyDown(int keyCode, bool)
{
    if (keyCode != 46)
        return;
    const int s = List1->ListIndex();
    if (s < 0)
        return;
    const int n = List1->ListCount();
    {
        const AlbumListModel::Step step(List1->Model());
        EntryFolderTable& folders = app_.state.album.EntryFolders;
        for (int i = s; i <= n - 1; ++i)
            folders(i) = folders(i + 1);
        folders(n) = std::string();
        List1->RemoveItem(s);
    }
    if (List1->ListCount() == 0)
        return;
    List1->SetListIndex(s > List1->ListCount() - 1 ? s - 1 : s);
    app_.state.CurrentIndex = static_cast<int16_t>(List1->ListIndex());
}

void Form3::VScroll1_Change()
{
    Label2->setText(QString::number(std::abs(VScroll1->value())));
    app_.state.SetRollStep(std::abs(VScroll1->value()));
}

// --- Showing the album --------------------------------------------------

void Form3::Command3_Click()
{
    ProgramState& s = app_.state;
    if (s.CurrentIndex % 2 != 0)
        s.CurrentIndex = static_cast<int16_t>(s.CurrentIndex + 1);
    if (s.CurrentIndex == 0)
        s.CurrentIndex = 1;

    BookPages& book = *app_.book;
    // An album without pictures shows blank pages and no counter, as the
    // book of an empty folder does.
    if (List1->Model().EntryCount() > 0)
        book.ShowSpread();
    else
        book.ShowBlankPages();
    hide();
    book.BringToFront();

    // A full album has no room for the trailing empty entry; the counter
    // counts every real entry all the same.
    List1->Model().PutTrailingEntry();
    book.SetCounter(s.CurrentIndex);
    emit Left(true);
}

// --- Album files ----------------------------------------------------------

bool Form3::Cmd_Open(const std::string& path, std::string* failure)
{
    if (path.empty())
        return false;
    // Read into an album of its own: the one in the list stays whole until
    // the file has been read to its last name.
    Album album;
    int reason = 0;
    if (const AlbumFileError e = ReadAlbumFile(path, album, &reason); e != AlbumFileError::None) {
        if (failure)
            *failure = DescribeAlbumFileError(e, reason);
        return false;
    }
    TakeAlbum(std::move(album));
    keeper_->Opened(path);
    emit app_.state.AlbumFileOpened(QString::fromStdString(path));
    return true;
}

void Form3::TakeAlbum(Album album)
{
    {
        const AlbumListModel::Step step(List1->Model());
        List1->ReplaceAlbum(std::move(album));
    }
    app_.state.CurrentIndex = 0;
    List1->SetListIndex(0);
    keeper_->TookUnchanged();
    keptFileName_.clear();
}

void Form3::TakeKeptAlbum(KeptAlbum kept)
{
    List1->ReplaceAlbum(std::move(kept.album));
    app_.state.CurrentIndex = 0;
    List1->SetListIndex(0);
    keeper_->TookUp(kept.fileName);
    keptFileName_ = kept.fileName;
}

void Form3::Open_Album_Click()
{
    const std::string path = Commondialog::ShowOpenDialog(this, "Album of images|*.alb", "Brisvane", openAlbumFolder_);
    if (path.empty())
        return;
    openAlbumFolder_ = std::filesystem::path(path).parent_path().string();
    // A file that cannot be read leaves the album, the position and "Last"
    // as they were, and the user learns why.
    std::string failure;
    if (!Cmd_Open(path, &failure)) {
        ShowOpenFailure(path, failure);
        return;
    }
    WriteLastAlbum(path);
}

void Form3::Save_Album_Click()
{
    // An album without pictures is not saved, and no file is asked for;
    // the user learns why, as of every save that does not happen.
    if (List1->Model().EntryCount() == 0) {
        ShowFailure("saveFailure", "The album was not saved", "it holds no pictures: add some first");
        return;
    }
    const std::string path = Commondialog::ShowSaveDialog(this, "Album files|*.alb", ".alb", "Brisvane",
                                                          keptFileName_.empty() ? AlbumsFolder() : keptFileName_);
    if (path.empty())
        return;
    // A failed write leaves the old file as it was. A user who saved must
    // learn that the album is not safe, and why; "Last" stays as it was.
    int reason = 0;
    const AlbumFileError e = WriteAlbumFile(path, app_.state.album, &reason);
    if (e != AlbumFileError::None) {
        ShowSaveFailure(path, DescribeAlbumFileError(e, reason));
        return;
    }
    keeper_->Saved(path);
    keptFileName_.clear();
    WriteLastAlbum(path);
}

void Form3::ShowSaveFailure(const std::string& path, const std::string& reason)
{
    ShowFailure("saveFailure", "The album was not saved to " + path, reason);
}

QMessageBox* Form3::ShowOpenFailure(const std::string& path, const std::string& reason, QWidget* over)
{
    return ShowFailure("openFailure", "The album was not opened from " + path, reason, over);
}

QMessageBox* Form3::ShowFailure(const char* name, const std::string& what, const std::string& reason,
                                QWidget* over)
{
    QString text = QString::fromStdString(reason);
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    // Window-modal and not waited for: the setups window stays as it was
    // underneath until the user has read it.
    auto* box = new QMessageBox(QMessageBox::Warning, "Brisvane",
                                QString::fromStdString(what) + ".\n\n" + text + ".", QMessageBox::Ok,
                                over ? over : this);
    box->setObjectName(name);
    // The path is the user's: a name such as "<b>" is shown as typed.
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    return box;
}

// --- The rest of the menu -------------------------------------------------

void Form3::Scan_view_Click()
{
#ifdef MARLOWEN_HAVE_SCANNER
    Form5 scanner(this, app_.state, Dir1->Path());
    MoveWindow(&scanner, WindowLeft(this) + 1000, WindowTop(this) + 1000);
    scanner.exec();
#endif
}

void Form3::Undo_Click()
{
    FollowHistory(List1->Model().Undo());
}

void Form3::Redo_Click()
{
    FollowHistory(List1->Model().Redo());
}

void Form3::FollowHistory(bool stepped)
{
    if (!stepped)
        return;
    // The model selects the first entry the step changed, and the click
    // that follows moves the book's place there; an emptied list leaves it
    // at the start.
    if (List1->ListIndex() < 0)
        app_.state.CurrentIndex = 0;
}

std::string Form3::MissingFolder() const
{
    const Album& album = app_.state.album;
    const auto missing = [&album](int i) {
        return !album.names[static_cast<size_t>(i)].empty() && !IsRegularFile(album.FullPath(i));
    };
    const int selected = List1->ListIndex();
    if (selected >= 0 && selected < album.Count() && missing(selected))
        return album.EntryFolders(selected);
    for (int i = 0; i < album.Count(); ++i) {
        if (missing(i))
            return album.EntryFolders(i);
    }
    return {};
}

void Form3::Find_Moved_Click()
{
    const std::string oldFolder = MissingFolder();
    if (oldFolder.empty()) {
        ShowNote("relinkResult", "Every picture of the album is where the album says.");
        return;
    }
    const std::string newFolder =
        Commondialog::ShowFolderDialog(this, "Where is " + oldFolder + " now?", Dir1->Path());
    if (newFolder.empty())
        return;
    int relinked = 0;
    {
        AlbumListModel& list = List1->Model();
        const AlbumListModel::Step step(list);
        relinked = RelinkFolder(app_.state.album, oldFolder, newFolder, IsRegularFile);
        if (relinked > 0)
            list.Reload();
    }
    if (relinked == 0) {
        ShowNote("relinkResult", "No missing picture of " + oldFolder + " was found in " + newFolder +
                                     ". The album is as it was.");
        return;
    }
    ShowNote("relinkResult", std::to_string(relinked) + (relinked == 1 ? " picture now points" : " pictures now point") +
                                 " to " + WithTrailingSeparator(newFolder) +
                                 ". Save the album to keep it; Ctrl+Z takes it back.");
}

void Form3::ShowNote(const char* name, const std::string& text)
{
    auto* box = new QMessageBox(QMessageBox::Information, "Brisvane", QString::fromStdString(text),
                                QMessageBox::Ok, this);
    box->setObjectName(name);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void Form3::About_Click()
{
    if (app_.ShowAbout)
        app_.ShowAbout(this);
}

void Form3::Exit_Click()
{
    // As the book's "X": at once, even while the viewer decodes a GIF.
    EndProgram(app_);
}

// --- Window events --------------------------------------------------------

void Form3::Form_Activate()
{
    // "Ok" leaves an empty entry at the end for the book; editing goes on
    // without it.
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

void Form3::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Showing the window makes it the active one. A window system that never
    // took the activation away while the window was hidden reports no new
    // activation, so the rule runs here then.
    if (isActiveWindow())
        Form_Activate();
    else
        activateWindow();
}

bool Form3::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == List1 && e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        const int code = KeyCode(key->key());
        List1_KeyDown(code, HasShiftState(key->modifiers()));
        if (code == 46)
            return true;
    }
    return QDialog::eventFilter(watched, e);
}

void Form3::closeEvent(QCloseEvent* e)
{
    // The close box hides the window and keeps everything in it; other
    // close requests (the session ending) are not refused.
    if (e->spontaneous()) {
        e->ignore();
        HideByCloseBox();
        return;
    }
    QDialog::closeEvent(e);
}

// Esc in any of the window's controls, the desktop's way of leaving a
// dialog, is the close box and nothing else.
void Form3::reject()
{
    HideByCloseBox();
}

void Form3::HideByCloseBox()
{
    // Hiding ends a modal show; the list, the selections, the folder, the
    // roll step and "Aspect Rate" stay as they are. The book gets its empty
    // entry back and the keyboard, as after "Ok", so that its turns, its
    // counter and its page-number box reach every picture of the list, and
    // the counter counts what the list now holds.
    hide();
    List1->Model().PutTrailingEntry();
    if (BookPages* book = app_.book) {
        book->BringToFront();
        book->RecountCounter();
    }
    emit Left(false);
}

}  // namespace marlowen
