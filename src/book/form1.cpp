#include "book/form1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFont>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QToolTip>
#include <filesystem>

#include "album/album_file.h"
#include "book/book_memory.h"
#include "book/folder_book.h"
#include "book/slideshow.h"
#include "state/program.h"
#include "formats/picture_loader.h"
#include "pages/viewer_picture.h"
#include "platform/blits.h"
#include "platform/canvas.h"
#include "platform/color_key.h"
#include "platform/events.h"
#include "platform/program_folder.h"
#include "platform/settings.h"
#include "platform/twips.h"
#include "platform/window_drag.h"
#include "setup/album_drop.h"
#include "setup/form3.h"
#include "turn/form2.h"

namespace marlowen {

namespace {

void Place(QWidget* w, double left, double top, double width, double height)
{
    w->setGeometry(TwipsToPixelsX(left), TwipsToPixelsY(top), TwipsToPixelsX(width), TwipsToPixelsY(height));
}

QLabel* SeeThroughLabel(QWidget* parent, const QString& text, QRgb color, const QFont& font)
{
    auto* l = new QLabel(text, parent);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, QColor::fromRgb(color));
    l->setPalette(pal);
    l->setFont(font);
    l->setAttribute(Qt::WA_TranslucentBackground);
    return l;
}

// The album the start-up work opens: the one named on the command line,
// else the one last opened or saved.
std::string StartAlbumPath(const Program& app)
{
    if (!app.arguments.empty())
        return CommandLineAlbum(app.arguments);
    return ReadLastAlbum();
}

}  // namespace

Form1::Form1(Program& program)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint), app_(program)
{
    setObjectName("Form1");
    app_.book = this;
    setWindowTitle("Marlowen");
    const QImage icon = ReadPicture(ArtPath("icon.png"));
    if (!icon.isNull())
        setWindowIcon(QPixmap::fromImage(icon));
    resize(TwipsToPixelsX(6855), TwipsToPixelsY(3405));

    Image2 = new QLabel(this);
    Place(Image2, 45, 30, 6750, 2820);
    Image2->setAttribute(Qt::WA_TransparentForMouseEvents);
    bookArt_ = ReadPicture(ArtPath("book.png"));
    RefreshBookPicture();

    PagESQ = new Canvas(this);
    Place(PagESQ, 420, 285, 3000, 2250);
    PagDIR = new Canvas(this);
    Place(PagDIR, 3420, 285, 3000, 2250);
    for (Canvas* page : {PagESQ, PagDIR}) {
        page->SetHighResolution(true);
        page->SetBackColor(0xFFFFFFFFu);
        page->Cls();
    }
    connect(PagDIR, &Canvas::Click, this, &Form1::PagDIR_Click);
    for (Canvas* page : {PagESQ, PagDIR})
        AcceptFileDrops(page, [this](const std::vector<std::string>& paths) { DropOnBook(app_, *setups_, paths); });
    connect(PagESQ, &Canvas::Click, this, &Form1::PagESQ_Click);
    for (Canvas* page : {PagESQ, PagDIR})
        page->installEventFilter(this);

    QFont counterFont("Microsoft Sans Serif");
    counterFont.setPointSizeF(8.25);
    Label3 = SeeThroughLabel(this, QString(), 0xFFFFFFFFu, counterFont);
    Label3->move(TwipsToPixelsX(420), TwipsToPixelsY(2580));
    Label3->installEventFilter(this);

    Text1 = new QLineEdit(this);
    Place(Text1, 405, 2520, 930, 285);
    Text1->setAlignment(Qt::AlignCenter);
    Text1->hide();
    Text1->installEventFilter(this);

    // The club suit of the Symbol font, as its Unicode character.
    QFont symbolFont;
    symbolFont.setPointSizeF(14.25);
    symbolFont.setBold(true);
    Label2 = SeeThroughLabel(this, QString(QChar(0x2663)), FromColorRef(0x000000FF), symbolFont);
    Place(Label2, 6480, 2370, 240, 450);
    Label2->setToolTip("Setups: build, open and save albums");
    Label2->installEventFilter(this);

    Label1 = SeeThroughLabel(this, "X", FromColorRef(0x00C00000), QFont());
    Place(Label1, 6480, 75, 210, 195);
    Label1->setToolTip("End Marlowen");
    Label1->installEventFilter(this);

    Form_Load();
    memory_ = new BookMemory(app_.state, *this, this);

    // Made once the book's own controls are, so that the turn layer lies
    // over all of them.
    turn_ = new Form2(app_, this,
                      TurnBook{PagDIR, PagESQ, [this](int index) { SetCounter(index); },
                               [this](const QRegion& layer) { SetLayerMask(layer); }});
    setups_ = new Form3(app_, this);

    noteTimer_ = new QTimer(this);
    noteTimer_->setSingleShot(true);
    connect(noteTimer_, &QTimer::timeout, this, [this] {
        if (spreadShown_) {
            SetCounter(counterIndex_);
        } else {
            Label3->clear();
            UpdateMask();
        }
    });
    slideshow_ = new Slideshow(
        Slideshow::Book{[this] {
                            const int before = app_.state.CurrentIndex;
                            turn_->Command1_Click();
                            return app_.state.CurrentIndex != before;
                        },
                        [this](const QString& note) { ShowNote(note); }, [this] { CloseViewer(); }},
        this);
}

void Form1::ShowNote(const QString& note)
{
    Label3->setText(note);
    Label3->adjustSize();
    if (isVisible())
        UpdateMask();
    Label3->repaint();
    noteTimer_->start(1500);
}

void Form1::Form_Load()
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor::fromRgb(kKeyColor));
    setPalette(pal);
    setAutoFillBackground(true);
    app_.state.SetRollStep(5);

    // Centred on the screen when first shown.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.center() - rect().center());
    }
}

void Form1::RememberBetweenRuns()
{
    if (memory_->Started())
        return;
    const BookLook kept = memory_->Start();
    // The size comes back step by step, as the keys make it; a step the
    // book refuses ends that direction.
    auto steps = [this](int count, int grow, int shrink) {
        for (int i = 0; i < std::abs(count); ++i) {
            const QSize before = Image2->size();
            Command1_Click(count > 0 ? grow : shrink);
            if (Image2->size() == before)
                break;
        }
    };
    steps(kept.widerSteps, 0, 1);
    steps(kept.tallerSteps, 2, 3);
    app_.state.SetRollStep(kept.rollStep);
    app_.state.SetAspectRate(kept.aspectRate);
    if (kept.placed) {
        QList<QRect> screens;
        for (const QScreen* screen : QGuiApplication::screens())
            screens.push_back(screen->geometry());
        move(PlaceOnScreens(QRect(QPoint(kept.left, kept.top), size()), screens));
    }
}

void Form1::RefreshBookPicture()
{
    if (bookArt_.isNull())
        return;
    // Drawn at the screen's device pixels, so a scale factor does not blur it.
    const qreal ratio = std::max<qreal>(1.0, devicePixelRatioF());
    QImage scaled = ScaleKeyed(bookArt_, (QSizeF(Image2->size()) * ratio).toSize(), kKeyColor);
    scaled.setDevicePixelRatio(ratio);
    Image2->setPixmap(QPixmap::fromImage(scaled));
}

void Form1::UpdateMask()
{
    outline_ = ColorKeyRegion(this, kKeyColor);
    SetWindowMask(this, outline_ + layer_);
}

void Form1::SetLayerMask(const QRegion& layer)
{
    if (layer == layer_)
        return;
    layer_ = layer;
    SetWindowMask(this, outline_ + layer_);
}

void Form1::SetCounter(int index)
{
    const int total = app_.state.albumList.EntryCount();
    spreadShown_ = true;
    counterIndex_ = index;
    memory_->SpreadShown(index);
    // An album without pictures has nothing to count.
    Label3->setText(total > 0 ? QString::number(index) + "/" + QString::number(total) : QString());
    Label3->adjustSize();
    // The counter stands partly where the book is see-through: its digits
    // join the outline, or they would not show.
    if (isVisible())
        UpdateMask();
    Label3->repaint();
}

void Form1::RestoreKeptSpread()
{
    ProgramState& s = app_.state;
    const int kept = memory_->TakeSpreadToRestore(s.albumList.EntryCount());
    if (kept < 0)
        return;
    s.CurrentIndex = static_cast<int16_t>(kept);
    s.albumList.SetListIndex(kept);
}

void Form1::ShowSpread()
{
    RestoreKeptSpread();
    const ProgramState& s = app_.state;
    Form2& f2 = *turn_;
    PagESQ->SetPicture(f2.LoadEntry(s.CurrentIndex - 1));
    PagDIR->SetPicture(f2.LoadEntry(s.CurrentIndex));
    f2.StripR(PagDIR->Drawing());
    f2.StripL(PagESQ->Drawing());
    PagDIR->Refresh();
    PagESQ->Refresh();
}

void Form1::BringToFront()
{
    activateWindow();
    setFocus();
}

void Form1::RecountCounter()
{
    if (spreadShown_)
        SetCounter(counterIndex_);
}

void Form1::ShowBlankPages()
{
    Form2& f2 = *turn_;
    for (Canvas* page : {PagESQ, PagDIR}) {
        page->ClearPicture();
        page->Cls();
    }
    f2.StripR(PagDIR->Drawing());
    f2.StripL(PagESQ->Drawing());
    PagDIR->Refresh();
    PagESQ->Refresh();
}

void Form1::RenderRightPage(int entry)
{
    Form2& f2 = *turn_;
    PagDIR->SetPicture(f2.LoadEntry(entry));
    f2.StripR(PagDIR->Drawing());
    PagDIR->Refresh();
}

void Form1::RenderLeftPage(int entry)
{
    Form2& f2 = *turn_;
    PagESQ->SetPicture(f2.LoadEntry(entry));
    f2.StripL(PagESQ->Drawing());
    PagESQ->Refresh();
}

void Form1::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    UpdateMask();
}

void Form1::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (isVisible())
        UpdateMask();
    Form_Resize();
}

void Form1::moveEvent(QMoveEvent* e)
{
    QWidget::moveEvent(e);
    memory_->Moved();
}

void Form1::Form_Resize()
{
    if (startupQueued_)
        return;
    // The start-up work runs once, after the events already queued: that is
    // the yield the window makes before it starts.
    startupQueued_ = true;
    QTimer::singleShot(0, this, &Form1::StartupWork);
}

void Form1::StartupWork()
{
    Form2& f2 = *turn_;
    f2.PlaceOverOwner();
    f2.show();

    // The binding strips on the still empty pages.
    f2.StripL(PagESQ->Drawing());
    f2.StripR(PagDIR->Drawing());
    PagDIR->Refresh();
    PagESQ->Refresh();

    setups_->SetFolder(FolderListStart());

    ProgramState& s = app_.state;
    s.StartAlbum = StartAlbumPath(app_);

    if (!s.StartAlbum.empty()) {
        const StartName start = LookAtStartName(s.StartAlbum);
        if (!start.problem.empty())
            TellStartName(s.StartAlbum, start.problem);
        FolderBook* walk = nullptr;
        if (start.kind == StartName::Kind::Folder) {
            // A folder is a book of its pictures; the book shows its first
            // spread once they are found, and waits with the busy cursor.
            walk = new FolderBook(app_, *setups_, s.StartAlbum, this);
        } else if (start.kind == StartName::Kind::Picture) {
            // A picture is shown in the book of its folder; one that cannot
            // be leaves the book as without an album.
            if (start.problem.empty())
                walk = FolderBook::AtPicture(app_, *setups_, s.StartAlbum, this);
        } else {
            OpenStartAlbum(s.StartAlbum);
        }
        if (walk) {
            setCursor(Qt::BusyCursor);
            connect(walk, &FolderBook::Finished, this, [this] { unsetCursor(); });
        }
    } else {
        Label2_Click();
    }
    activateWindow();
    setFocus();
    startupDone_ = true;
}

void Form1::OpenStartAlbum(const std::string& path)
{
    // An album that cannot be read leaves the book as without one, and the
    // user is told why, once, as by a failed "Open Album".
    std::string failure;
    std::error_code ec;
    if (std::filesystem::exists(path, ec) && !std::filesystem::is_regular_file(path, ec))
        failure = "cannot read the album: it is not a file";
    else if (setups_->Cmd_Open(path, &failure))
        setups_->Command3_Click();
    if (failure.empty())
        return;
    TellStartName(path, failure);
    // Told over the book once the start-up work has given it the keyboard;
    // once read, the keyboard is the book's again.
    QTimer::singleShot(0, this, [this, path, failure] {
        QMessageBox* box = setups_->ShowOpenFailure(path, failure, this);
        connect(box, &QDialog::finished, this, [this] {
            activateWindow();
            setFocus();
        });
    });
}

void Form1::TellStartName(const std::string& path, const std::string& reason)
{
    // Only a name the user gave; the remembered album is told by its box.
    if (app_.arguments.empty() || startNameTold_)
        return;
    startNameTold_ = true;
    TellNotOpened(path, reason);
}

void Form1::PrepareStartSpread()
{
    if (isVisible() || startupQueued_)
        return;
    const std::string path = StartAlbumPath(app_);
    if (path.empty())
        return;
    // A name that cannot be opened is told at once, not only once the
    // splash has gone.
    const StartName start = LookAtStartName(path);
    if (!start.problem.empty()) {
        TellStartName(path, start.problem);
        return;
    }
    if (start.kind == StartName::Kind::Folder)
        return;
    // A picture's book is found once the book shows; the picture itself
    // is on its spread whatever the others are.
    if (start.kind == StartName::Kind::Picture) {
        app_.pages.Prefetch({path}, turn_->CurrentPageLook());
        app_.viewerPictures.Prepare({path}, ViewerScreenOf(this));
        return;
    }
    // Read on its own: the start-up work reads the file again as it opens
    // it, so what shows is the album as it is then.
    Album album;
    int reason = 0;
    if (const AlbumFileError e = ReadAlbumFile(path, album, &reason); e != AlbumFileError::None) {
        TellStartName(path, DescribeAlbumFileError(e, reason));
        return;
    }
    // "Ok" on an album just opened shows entries 0 and 1, or the spread
    // it was left at; the left page is drawn first.
    const int kept = memory_->KeptSpread(path);
    const int right = kept >= 0 && kept <= album.Count() ? kept : 1;
    std::vector<std::string> pages, viewer;
    for (int k : {right - 1, right}) {
        if (k < 0)
            continue;
        if (k >= album.Count())
            break;
        pages.push_back(album.FullPath(k));
        if (!album.names[static_cast<std::size_t>(k)].empty())
            viewer.insert(viewer.begin(), album.FullPath(k));
    }
    app_.pages.Prefetch(pages, turn_->CurrentPageLook());
    app_.viewerPictures.Prepare(viewer, ViewerScreenOf(this));
}

QString Form1::PageToolTip(const Canvas* page) const
{
    const ProgramState& s = app_.state;
    if (!spreadShown_ || (page != PagDIR && page != PagESQ))
        return {};
    const int entry = page == PagDIR ? s.CurrentIndex : s.CurrentIndex - 1;
    if (entry < 0 || entry >= s.album.Count() || s.album.names[static_cast<std::size_t>(entry)].empty())
        return {};
    const std::string path = s.album.FullPath(entry);
    const PictureFailure failure = app_.pages.FailureOf(path);
    if (!failure.Failed())
        return {};
    QString reason = QString::fromStdString(DescribePictureFailure(failure));
    reason[0] = reason[0].toUpper();
    // The path is the user's: shown as typed, a NUL byte as its symbol.
    QString shown = QString::fromStdString(path);
    shown.replace(QChar(0), QChar(0x2400));
    return "<p style=\"white-space:pre\">" + shown.toHtmlEscaped() + "<br>" + reason.toHtmlEscaped() + ".</p>";
}

void Form1::Label1_Click()
{
    EndProgram(app_);
}

void Form1::closeEvent(QCloseEvent* e)
{
    // A close request from the window manager (Alt+F4, a taskbar's Close)
    // ends the program as the "X" does: with no other window left, a hidden
    // book would leave the program running with no way back to it. The book
    // stays on screen until the program has ended. A request that comes
    // during a page turn waits in the queue with all other input, so it
    // acts once the turn is over.
    e->ignore();
    EndProgram(app_);
}

void Form1::Label2_Click()
{
    Form3& f3 = *setups_;
    const double left = WindowLeft(this);
    const double top = WindowTop(this);
    double setupTop = static_cast<float>(ScreenHeightTwips()) / 2.0f > top ? top + 1000 : top - 3000;
    double setupLeft = static_cast<float>(ScreenWidthTwips()) / 2.0f < left ? left - 200 : left + 1000;
    MoveWindow(&f3, setupLeft, setupTop, 5940, 4890);
    f3.exec();
}

void Form1::CloseViewer()
{
    if (app_.form4)
        app_.form4->close();
}

void Form1::mousePressEvent(QMouseEvent* e)
{
    BeginWindowDrag(app_.state, this, e->position());
}

void Form1::mouseMoveEvent(QMouseEvent* e)
{
    ProgramState& s = app_.state;
    if (!s.Dragging)
        return;
    DragWindowTo(s, this, e->globalPosition().toPoint());
}

void Form1::mouseReleaseEvent(QMouseEvent*)
{
    ProgramState& s = app_.state;
    // The turn layer lies inside the book and has moved with it; it is put
    // in place again all the same, as the drag ends.
    if (s.Dragging)
        turn_->PlaceOverOwner();
    s.Dragging = false;
    releaseMouse();
}

bool Form1::eventFilter(QObject* watched, QEvent* e)
{
    const QEvent::Type type = e->type();
    if (watched == Text1 && type == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        // The window sees keys before its controls.
        Form_KeyDown(KeyCode(key->key()), HasShiftState(key->modifiers()));
        // Only typed characters go through the box's filter, with the three
        // control characters it knows (Backspace, Enter, Esc). Keys that edit
        // and give some other control character (Delete gives DEL) or none
        // (arrows, Home, End) edit as in any text box.
        const QString text = key->text();
        if (text.size() == 1) {
            int code = text.at(0).unicode();
            const bool typed = text.at(0).isPrint() || code == 8 || code == 13 || code == 27;
            if (typed && !Text1_KeyPress(code))
                return true;
        }
        return false;
    }
    if (watched == Text1 && type == QEvent::FocusIn) {
        QTimer::singleShot(0, this, &Form1::Text1_GotFocus);
        return false;
    }
    if ((watched == PagDIR || watched == PagESQ) && type == QEvent::ToolTip) {
        const QString tip = PageToolTip(static_cast<Canvas*>(watched));
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(), tip, static_cast<QWidget*>(watched));
        return true;
    }
    // Labels take their own clicks: a press on them does not drag the book.
    if (watched == Label1 || watched == Label2 || watched == Label3) {
        if (type == QEvent::MouseButtonPress)
            return true;
        if (type == QEvent::MouseButtonRelease) {
            auto* m = static_cast<QMouseEvent*>(e);
            if (m->button() == Qt::LeftButton && static_cast<QWidget*>(watched)->rect().contains(m->position().toPoint())) {
                if (watched == Label1)
                    Label1_Click();
                else if (watched == Label2)
                    Label2_Click();
            }
            return true;
        }
        if (type == QEvent::MouseButtonDblClick) {
            if (watched == Label3)
                Label3_DblClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

}  // namespace marlowen
