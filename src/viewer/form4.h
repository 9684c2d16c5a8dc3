#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/canvas.h"

namespace marlowen {

struct Program;
class Timer;
class cGifReader;
class cBmpRenderer;
class GifFrameStore;
struct GifStart;

// The image viewer: one album image at full size in a window of its own,
// without a title bar. A still image is stretched to the window with smooth
// filtering; a GIF is decoded frame by frame with the program's own decoder
// and played forwards and backwards. The window is dragged with the mouse,
// resized at its edges, closed with Esc, and C copies what it shows to the
// clipboard. It deletes itself when closed.
//
// The window is its own kept drawing (a canvas): what it shows survives being
// covered.
class Form4 : public Canvas {
    Q_OBJECT
public:
    // A frame's delay in hundredths of a second. Its picture is kept
    // compactly with the other frames of the file (Picture).
    struct FrameEntry {
        std::int32_t Delay = 0;
    };

    // Loads the image named by the program's ViewPath: a still image is
    // taken from the turn window's Img_Orig as it is now; a GIF is opened
    // (LoadingGif becomes true) and its frames are decoded as soon as the
    // event loop runs, so that the window can be placed and shown first.
    // A GIF the book has already opened at ViewPath (`start`) goes on from
    // its composed first frame, which is shown before anything else.
    explicit Form4(Program& program);
    Form4(Program& program, std::unique_ptr<GifStart> start);
    ~Form4() override;

    Canvas* picView;       // hidden: the frame being shown, at its own size
    Timer* tmrMoveNext;    // the playback timer

    // Binds the renderer to the reader and counts the frames. The reader is
    // left at its end.
    void Init(std::shared_ptr<cGifReader> reader);

    // One step of the playback: the next frame of 1, 2, ..., N, N-1, ..., 1.
    void tmrMoveNext_Timer();

    // Key codes as the program numbers them: 27 Esc closes, 67 (C) copies.
    void Form_KeyDown(int keyCode);

    bool IsGif() const { return isGif_; }
    bool IsLoading() const { return loading_; }
    std::int32_t FrameCount() const { return m_lFrameCount; }
    std::int32_t Current() const { return m_lCurrent; }
    std::int32_t Last() const { return m_lLast; }
    std::int16_t Step() const { return nStep; }
    // The frame table's entry at `index`, or null where the table has none.
    // Until the frames are decoded the table holds one empty entry, -1.
    const FrameEntry* Entry(std::int32_t index) const;
    // The composed frame of the entry at `index`, at the logical screen's
    // size, drawn anew from the kept frames; null for an entry without a
    // picture (its decoding failed) or an index without an entry.
    QImage Picture(std::int32_t index) const;
    // Frames whose pictures are kept, 1 to FramesKept(), and the memory
    // they take.
    std::int32_t FramesKept() const;
    std::uint64_t KeptBytes() const;
    // The image a still image is drawn from.
    const QImage& StillSource() const { return still_; }

    // The most memory the kept frames and the table may take. When the
    // frames of a file need more, even kept compactly, the playback turns
    // at the last frame that fits instead of showing frames it cannot
    // draw. Set before the frames are decoded.
    std::uint64_t FrameBudget() const { return m_lFrameBudget; }
    void SetFrameBudget(std::uint64_t bytes) { m_lFrameBudget = bytes; }
    // The bytes of kept frames from which their tiles are packed.
    void SetFramePackingFrom(std::uint64_t bytes) { m_lPackFrom = bytes; }

    // Width of the band along each edge where a press resizes the window.
    static constexpr int kResizeBand = 4;

signals:
    // A frame has been decoded and stored (1 for the first).
    void FrameDecoded(int index);
    // The playback has shown the entry at `index` (also an index without
    // an entry, which leaves the picture as it was).
    void FrameShown(int index);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void Form_Load();
    void Form_Resize();
    void SharpenStill();
    void pvOpenGif();
    void LoadFrames();
    bool pvLoadFrames();
    bool pvBuildTable(std::int32_t count);
    void pvSetFrameCount(std::int64_t frames);
    bool pvShowStartedFrame();
    bool pvKeepFrame(std::int32_t index);
    bool TimerStep();
    void pvShowFrame(const QImage* picture = nullptr);
    void DrawView();
    void CopyToClipboard();
    void Shutdown();
    FrameEntry* EntryAt(std::int32_t index);
    Qt::Edges EdgesAt(const QPoint& pos) const;
    void ResizeTo(const QPoint& globalPos);

    Program& app_;
    bool isGif_ = false;
    bool loading_ = false;  // this window has LoadingGif set
    bool closing_ = false;  // closed: nothing may run any more
    QImage still_;
    // Where a still image came from and how large it is there; empty once
    // the window's own copy (C) has replaced it. An enlarged window reads
    // the file again at its new size, never above the natural size.
    std::string stillPath_;
    QSize stillNatural_;
    QTimer* sharpen_ = nullptr;

    std::shared_ptr<cGifReader> m_oReader;
    std::unique_ptr<cBmpRenderer> m_oRenderer;
    std::unique_ptr<GifStart> m_oStart;  // until its first frame is in the table
    std::vector<FrameEntry> m_aFrames;  // entry i at element i - 1, once built
    // The pictures of entries 1, 2, ... for as long as they fit the budget.
    std::unique_ptr<GifFrameStore> m_oPictures;
    bool m_bFramesBuilt = false;
    FrameEntry m_uUnbuiltEntry;         // entry -1 of the table not yet built
    std::int32_t m_lFrameCount = 0;
    std::int32_t m_lCurrent = 0;
    std::int32_t m_lLast = 0;
    std::int16_t nStep = 0;
    std::uint64_t m_lFrameBudget;
    std::uint64_t m_lPackFrom;

    Qt::Edges resizeEdges_;
    QPoint resizeFrom_;
    QRect resizeStart_;
};

}  // namespace marlowen
