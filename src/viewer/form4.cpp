#include "viewer/form4.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <new>

#include "state/program.h"
#include "gif/bmp_renderer.h"
#include "gif/gif_frame_store.h"
#include "gif/gif_image.h"
#include "gif/gif_playback.h"
#include "gif/gif_reader.h"
#include "formats/gif_first_frame.h"
#include "formats/picture_header.h"
#include "formats/picture_loader.h"
#include "platform/blits.h"
#include "platform/events.h"
#include "platform/program_folder.h"
#include "platform/twips.h"
#include "platform/window_drag.h"
#include "viewer/gif_start.h"
#include "viewer/viewer_rules.h"

namespace marlowen {

namespace {

// Where and how large the window is before the book places it (twips).
constexpr double kDesignLeft = 60;
constexpr double kDesignTop = 60;
constexpr double kDesignWidth = 1230;
constexpr double kDesignHeight = 705;

// A timer takes no longer interval; a frame asking for one keeps the
// interval the timer had.
constexpr int kMaxTimerInterval = 65535;

// No window is made smaller than this by dragging its edges.
constexpr int kMinExtent = 4 * Form4::kResizeBand;

QRgb SystemWindowColor()
{
    return QGuiApplication::palette().color(QPalette::Base).rgb();
}

// The program's icons, read from its folder once: every viewer shows them,
// and a page click should not wait for them.
enum class Art { Icon, SmallIcon };
const QImage& ArtPicture(Art which)
{
    static const QImage icon = ReadPicture(ArtPath("icon.png"));
    static const QImage small = ReadPicture(ArtPath("icon-32.png"));
    return which == Art::Icon ? icon : small;
}

Qt::CursorShape CursorFor(Qt::Edges edges)
{
    const bool left = edges & Qt::LeftEdge, right = edges & Qt::RightEdge;
    const bool top = edges & Qt::TopEdge, bottom = edges & Qt::BottomEdge;
    if ((left && top) || (right && bottom))
        return Qt::SizeFDiagCursor;
    if ((right && top) || (left && bottom))
        return Qt::SizeBDiagCursor;
    if (left || right)
        return Qt::SizeHorCursor;
    return Qt::SizeVerCursor;
}

}  // namespace

Form4::Form4(Program& program) : Form4(program, nullptr) {}

Form4::Form4(Program& program, std::unique_ptr<GifStart> start)
    : Canvas(nullptr),
      app_(program),
      m_oStart(std::move(start)),
      m_lFrameBudget(FrameTableBudget(PhysicalMemoryBytes())),
      m_lPackFrom(GifFrameStore::kPackFrom)
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName("Form4");
    setMouseTracking(true);
    const QImage& icon = ArtPicture(Art::Icon);
    if (!icon.isNull())
        setWindowIcon(QPixmap::fromImage(icon));
    SetBackColor(SystemWindowColor());
    MoveWindow(this, kDesignLeft, kDesignTop, kDesignWidth, kDesignHeight);

    picView = new Canvas(this);
    picView->hide();
    picView->SetAutoSize(true);
    picView->SetBackColor(SystemWindowColor());
    picView->SetSize(32, 32);
    const QImage& small = ArtPicture(Art::SmallIcon);
    if (!small.isNull())
        picView->SetPicture(small);

    tmrMoveNext = new Timer(this);
    connect(tmrMoveNext, &Timer::Tick, this, &Form4::tmrMoveNext_Timer);

    Form_Load();
}

Form4::~Form4()
{
    Shutdown();
}

void Form4::Form_Load()
{
    isGif_ = IsGifPath(app_.state.ViewPath);
    if (!isGif_) {
        // The still image is kept as it is now. The book decoded it at the
        // window's device pixels; its picture keeps them on a high-resolution
        // screen, where its drawing has the program's pixels only.
        if (app_.Img_Orig) {
            const Canvas& orig = *app_.Img_Orig;
            still_ = orig.HasPicture() ? orig.Picture() : orig.Drawing();
            if (orig.HasPicture()) {
                stillPath_ = app_.state.ViewPath;
                stillNatural_ = PictureSize(stillPath_);
            }
        }
        sharpen_ = new QTimer(this);
        sharpen_->setSingleShot(true);
        sharpen_->setInterval(150);  // once the user stops dragging the edge
        connect(sharpen_, &QTimer::timeout, this, &Form4::SharpenStill);
        return;
    }
    loading_ = true;
    app_.state.LoadingGif = true;
    if (m_oStart && m_oStart->path != app_.state.ViewPath)
        m_oStart.reset();
    pvOpenGif();
    // The book places and shows the window before the frames are decoded,
    // so that the first frame is on screen as soon as it is decoded.
    QTimer::singleShot(0, this, &Form4::LoadFrames);
}

void Form4::pvOpenGif()
{
    m_aFrames.clear();
    m_bFramesBuilt = false;
    m_oPictures.reset();
    if (m_oStart) {
        // The book has opened the file and composed its first frame; the
        // frames are counted once that frame is on screen.
        m_oReader = m_oStart->reader;
        m_oRenderer = std::move(m_oStart->renderer);
        picView->ClearPicture();
    } else {
        m_oRenderer = std::make_unique<cBmpRenderer>();
        auto reader = std::make_shared<cGifReader>();
        // The same budget as every other reader of pictures keeps.
        KeepGifWithinBudget(*reader, *m_oRenderer, DefaultPictureBudget());
        if (reader->Init(app_.state.ViewPath))
            reader->MoveFirst();
        Init(reader);
    }

    // The logical screen size, made usable when the file gives a size no
    // window can have.
    QScreen* screen = QGuiApplication::primaryScreen();
    const QSize screenSize = screen ? screen->availableGeometry().size() : QSize();
    const int w = UsableWindowExtent(m_oReader->ScreenWidth(), TwipsToPixelsX(kDesignWidth), screenSize.width());
    const int h = UsableWindowExtent(m_oReader->ScreenHeight(), TwipsToPixelsY(kDesignHeight), screenSize.height());
    MoveWindow(this, WindowLeft(this), WindowTop(this), TwipsPerPixelX() * w, TwipsPerPixelY() * h);

    picView->SetBackColor(FromColorRef(static_cast<std::uint32_t>(m_oReader->BackgroundColor())));
}

void Form4::Init(std::shared_ptr<cGifReader> reader)
{
    m_oReader = std::move(reader);
    if (!m_oRenderer)
        m_oRenderer = std::make_unique<cBmpRenderer>();
    // A renderer that cannot take the screen composes nothing; counting the
    // frames goes on all the same.
    (void)m_oRenderer->Init(m_oReader);
    picView->ClearPicture();
    if (m_oReader && m_oReader->MoveLast())
        pvSetFrameCount(m_oReader->FrameIndex() + std::int64_t{1});
}

void Form4::pvSetFrameCount(std::int64_t frames)
{
    // The table itself must fit in the budget too.
    const auto most = static_cast<std::int64_t>(m_lFrameBudget / sizeof(FrameEntry));
    m_lFrameCount = static_cast<std::int32_t>(std::min(frames, most));
    if (m_lFrameCount > 1)
        m_lLast = m_lFrameCount;
}

void Form4::LoadFrames()
{
    if (closing_)
        return;
    if (!pvLoadFrames())
        return;  // closed while the frames were decoded
    if (loading_) {
        loading_ = false;
        app_.state.LoadingGif = false;
    }
}

bool Form4::pvBuildTable(std::int32_t count)
{
    try {
        m_aFrames.resize(static_cast<std::size_t>(count));
        m_bFramesBuilt = true;
    } catch (const std::bad_alloc&) {
        m_aFrames.clear();
        m_bFramesBuilt = false;
    }
    return m_bFramesBuilt;
}

// The first frame, composed before the window opened, is shown from a table
// of one entry at once. Then the frames are counted, as a fresh reader of
// the file finds them, and the table grows to hold them all; a file that
// cannot be counted ends without a table, as it would have opened. The
// renderer still holds the first frame composed: it is kept with the rest.
// Returns false when the window was closed while it yielded.
bool Form4::pvShowStartedFrame()
{
    const std::unique_ptr<GifStart> start = std::move(m_oStart);
    if (pvBuildTable(1)) {
        m_aFrames.front().Delay = start->firstDelay;
        m_lCurrent = 1;
        pvShowFrame(&start->first);
        emit FrameDecoded(1);
    }
    cGifReader counter;
    if (counter.Init(start->path) && counter.MoveLast())
        pvSetFrameCount(counter.FrameIndex() + std::int64_t{1});
    if (m_lFrameCount < 1 || !pvBuildTable(m_lFrameCount)) {
        m_aFrames.clear();
        m_bFramesBuilt = false;
        m_lFrameCount = 0;
    } else {
        m_aFrames.front().Delay = start->firstDelay;
        pvKeepFrame(1);
    }
    QPointer<Form4> self(this);
    DoEvents();
    return self && !closing_;
}

// Keeps the renderer's composed frame as the picture of entry `index`, the
// next one after those kept. False when it is not kept: there is no such
// entry, or the budget left after the table has no room for it.
bool Form4::pvKeepFrame(std::int32_t index)
{
    if (!EntryAt(index) || !m_oRenderer)
        return false;
    if (!m_oPictures) {
        const std::uint64_t table = m_aFrames.size() * sizeof(FrameEntry);
        m_oPictures =
            std::make_unique<GifFrameStore>(table < m_lFrameBudget ? m_lFrameBudget - table : 0, m_lPackFrom);
    }
    if (static_cast<std::size_t>(index) != m_oPictures->Count() + 1)
        return false;
    return KeepComposedFrame(*m_oPictures, *m_oRenderer);
}

// Returns false when the window was closed while it yielded; it may be gone.
bool Form4::pvLoadFrames()
{
    QPointer<Form4> self(this);
    std::int32_t i = 0;  // the frames decoded so far
    bool more = false;
    bool full = false;  // the budget has no room for the next frame
    if (m_oStart) {
        if (!pvShowStartedFrame())
            return false;
        i = 1;
        more = m_bFramesBuilt && FramesKept() == 1;
        full = m_bFramesBuilt && !more;
    } else if (!m_bFramesBuilt && m_lFrameCount > 0 && m_oRenderer && pvBuildTable(m_lFrameCount)) {
        const auto first = m_oRenderer->MoveFirst();
        more = !first.Failed() && first.Value();
    }
    while (more) {
        const auto next = m_oRenderer->MoveNext();
        if (next.Failed() || !next.Value())
            break;
        ++i;
        FrameEntry* entry = EntryAt(i);
        if (entry)
            entry->Delay = m_oRenderer->Reader()->DelayTime();
        m_lCurrent = i;
        if (i == 1) {
            // The first frame goes on screen before it is kept.
            auto picture = ::marlowen::Image(*m_oRenderer);
            pvShowFrame(picture.Failed() ? nullptr : &picture.Value());
        }
        // A frame that does not fit in the budget ends the decoding; the
        // playback turns at the frame before it.
        if (entry && !pvKeepFrame(i)) {
            full = true;
            break;
        }
        emit FrameDecoded(i);
        // The windows stay live while the frames are decoded.
        DoEvents();
        if (!self || closing_)
            return false;
    }
    if (full)
        m_lLast = FramesKept() > 1 ? FramesKept() : 0;
    m_lCurrent = 0;
    if (!TimerStep())
        return false;
    tmrMoveNext->SetInterval(1);
    tmrMoveNext->SetEnabled(true);
    return true;
}

const Form4::FrameEntry* Form4::Entry(std::int32_t index) const
{
    if (!m_bFramesBuilt)
        return index == -1 ? &m_uUnbuiltEntry : nullptr;
    if (index < 1 || index > static_cast<std::int64_t>(m_aFrames.size()))
        return nullptr;
    return &m_aFrames[static_cast<std::size_t>(index) - 1];
}

std::int32_t Form4::FramesKept() const
{
    return m_oPictures ? static_cast<std::int32_t>(m_oPictures->Count()) : 0;
}

std::uint64_t Form4::KeptBytes() const
{
    return m_oPictures ? m_oPictures->Bytes() : 0;
}

QImage Form4::Picture(std::int32_t index) const
{
    if (!Entry(index) || index < 1 || index > FramesKept())
        return {};
    QImage picture(m_oPictures->Width(), m_oPictures->Height(), QImage::Format_RGB32);
    if (picture.isNull())
        return {};
    m_oPictures->Draw(static_cast<std::size_t>(index) - 1, reinterpret_cast<std::uint32_t*>(picture.bits()),
                      static_cast<std::size_t>(picture.bytesPerLine()));
    return picture;
}

Form4::FrameEntry* Form4::EntryAt(std::int32_t index)
{
    return const_cast<FrameEntry*>(Entry(index));
}

void Form4::tmrMoveNext_Timer()
{
    TimerStep();
}

// Returns false when the window was closed while it yielded; it may be gone.
bool Form4::TimerStep()
{
    if (nStep == 0)
        nStep = 1;
    const std::int64_t next = std::int64_t{m_lCurrent} + nStep;
    if (!(1 <= next && next <= m_lLast))
        nStep = static_cast<std::int16_t>(-nStep);
    m_lCurrent += nStep;
    pvShowFrame();
    QPointer<Form4> self(this);
    DoEvents();
    return self && !closing_;
}

// `picture`, when given, is the entry's picture at hand.
void Form4::pvShowFrame(const QImage* picture)
{
    if (closing_)
        return;
    // An index without an entry leaves the picture as it is and stops the
    // timer (interval 0).
    const FrameEntry* entry = Entry(m_lCurrent);
    int interval = 0;
    if (entry) {
        interval = ViewerFrameIntervalMs(entry->Delay);
        picView->SetPicture(picture ? *picture : Picture(m_lCurrent));
    }
    picView->Refresh();
    DrawView();
    if (tmrMoveNext->Enabled()) {
        if (interval <= kMaxTimerInterval)
            tmrMoveNext->SetInterval(interval);
        // Disabling and enabling restarts the count.
        tmrMoveNext->SetEnabled(false);
        tmrMoveNext->SetEnabled(true);
    }
    emit FrameShown(m_lCurrent);
}

// picView stretched onto the whole window in the window's own mode.
void Form4::DrawView()
{
    const QImage& view = picView->Drawing();
    StretchBlt(Drawing(), 0, 0, ScaleWidth(), ScaleHeight(), view, 0, 0, picView->ScaleWidth(), picView->ScaleHeight(),
               Mode());
    Refresh();
}

void Form4::resizeEvent(QResizeEvent* e)
{
    Canvas::resizeEvent(e);
    Form_Resize();
}

void Form4::Form_Resize()
{
    if (isGif_) {
        DrawView();
        return;
    }
    SetStretchBltMode(*this, StretchMode::Halftone);
    const QSize source = still_.deviceIndependentSize().toSize();
    StretchBlt(Drawing(), 0, 0, ScaleWidth(), ScaleHeight(), still_, 0, 0, source.width(), source.height(), Mode());
    Refresh();
    // The picture was decoded at the size the window opened at; a larger
    // window gets a sharper one, read again from the file.
    const QSize device = size() * devicePixelRatioF();
    const bool larger = device.width() > still_.width() || device.height() > still_.height();
    const bool more = still_.width() < stillNatural_.width() || still_.height() < stillNatural_.height();
    if (sharpen_ && !stillPath_.empty() && larger && more)
        sharpen_->start();
}

void Form4::SharpenStill()
{
    if (closing_ || stillPath_.empty())
        return;
    const QSize device = size() * devicePixelRatioF();
    const QSize want(std::max(still_.width(), std::min(device.width(), stillNatural_.width())),
                     std::max(still_.height(), std::min(device.height(), stillNatural_.height())));
    if (want == still_.size())
        return;
    QImage sharper = ReadPictureScaled(stillPath_, want);
    if (sharper.isNull())
        return;  // the file went away or changed into something unreadable: keep what is shown
    still_ = std::move(sharper);
    Form_Resize();
}

void Form4::keyPressEvent(QKeyEvent* e)
{
    const int code = e->key() == Qt::Key_C ? 67 : KeyCode(e->key());
    if (code == 27 || code == 67) {
        Form_KeyDown(code);
        return;
    }
    Canvas::keyPressEvent(e);
}

void Form4::Form_KeyDown(int keyCode)
{
    if (keyCode == 27)
        close();
    else if (keyCode == 67)
        CopyToClipboard();
}

// What the window shows, pixel for pixel, goes through Img_Orig to the
// clipboard. Img_Orig keeps the copy, and so does a still image's redraw.
void Form4::CopyToClipboard()
{
    if (!app_.Img_Orig)
        return;
    Canvas& orig = *app_.Img_Orig;
    const int w = ScaleWidth(), h = ScaleHeight();
    orig.SetSize(w, h);
    orig.Cls();
    SetStretchBltMode(orig, StretchMode::Halftone);
    StretchBlt(orig.Drawing(), 0, 0, w, h, Drawing(), 0, 0, w, h, orig.Mode());
    const QImage copy = orig.Image();
    if (!isGif_) {
        still_ = copy;
        stillPath_.clear();
    }
    // Where there is no clipboard the copy is dropped.
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setImage(copy);
}

Qt::Edges Form4::EdgesAt(const QPoint& pos) const
{
    Qt::Edges edges;
    if (pos.x() >= width() - kResizeBand)
        edges |= Qt::RightEdge;
    else if (pos.x() < kResizeBand)
        edges |= Qt::LeftEdge;
    if (pos.y() >= height() - kResizeBand)
        edges |= Qt::BottomEdge;
    else if (pos.y() < kResizeBand)
        edges |= Qt::TopEdge;
    return edges;
}

void Form4::mousePressEvent(QMouseEvent* e)
{
    e->accept();
    const QPoint pos = e->position().toPoint();
    const Qt::Edges edges = EdgesAt(pos);
    if (e->button() == Qt::LeftButton && edges) {
        resizeEdges_ = edges;
        resizeFrom_ = e->globalPosition().toPoint();
        resizeStart_ = geometry();
        return;
    }
    // The same drag as the book's: the grab point follows the cursor.
    BeginWindowDrag(app_.state, this, e->position());
}

void Form4::mouseMoveEvent(QMouseEvent* e)
{
    e->accept();
    if (resizeEdges_) {
        ResizeTo(e->globalPosition().toPoint());
        return;
    }
    ProgramState& s = app_.state;
    if (!s.Dragging) {
        const Qt::Edges edges = EdgesAt(e->position().toPoint());
        if (edges)
            setCursor(CursorFor(edges));
        else
            unsetCursor();
        return;
    }
    DragWindowTo(s, this, e->globalPosition().toPoint());
}

void Form4::mouseReleaseEvent(QMouseEvent* e)
{
    e->accept();
    if (resizeEdges_) {
        resizeEdges_ = {};
        return;
    }
    // No other window follows the viewer.
    app_.state.Dragging = false;
    releaseMouse();
}

void Form4::ResizeTo(const QPoint& globalPos)
{
    const QPoint d = globalPos - resizeFrom_;
    QRect g = resizeStart_;
    if (resizeEdges_ & Qt::LeftEdge)
        g.setLeft(std::min(g.left() + d.x(), g.right() + 1 - kMinExtent));
    if (resizeEdges_ & Qt::RightEdge)
        g.setRight(std::max(g.right() + d.x(), g.left() - 1 + kMinExtent));
    if (resizeEdges_ & Qt::TopEdge)
        g.setTop(std::min(g.top() + d.y(), g.bottom() + 1 - kMinExtent));
    if (resizeEdges_ & Qt::BottomEdge)
        g.setBottom(std::max(g.bottom() + d.y(), g.top() - 1 + kMinExtent));
    setGeometry(g);
}

void Form4::closeEvent(QCloseEvent* e)
{
    Shutdown();
    e->accept();
}

// The timer, the frame pictures, the renderer and the reader with its open
// file go with the window, at once; a decoding loop that yielded sees
// closing_ and ends.
void Form4::Shutdown()
{
    closing_ = true;
    tmrMoveNext->SetEnabled(false);
    if (loading_) {
        loading_ = false;
        app_.state.LoadingGif = false;
    }
    m_aFrames.clear();
    m_aFrames.shrink_to_fit();
    m_oPictures.reset();
    m_oStart.reset();
    m_oRenderer.reset();
    m_oReader.reset();
}

}  // namespace marlowen
