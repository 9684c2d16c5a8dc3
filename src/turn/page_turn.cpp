// The page turn: the sheet narrows and sinks towards the spine on one
// turn canvas, then the other face of the sheet unfolds from the spine on
// the other. The turn runs to its end without yielding; input that arrives
// meanwhile waits in the queue.

#include <chrono>
#include <optional>
#include <exception>
#include <thread>

#include "state/program.h"
#include "formats/picture_loader.h"
#include "platform/blits.h"
#include "platform/program_folder.h"
#include "turn/form2.h"
#include "turn/turn_geometry.h"

namespace marlowen {

namespace {

// No more than one frame per display refresh, so a turn of 2 x 41 frames
// lasts about 1.4 s however fast the drawing is.
class FramePacer {
public:
    void Wait()
    {
        using clock = std::chrono::steady_clock;
        constexpr auto kFrame = std::chrono::microseconds(16667);
        const auto now = clock::now();
        if (last_ && now < *last_ + kFrame) {
            std::this_thread::sleep_until(*last_ + kFrame);
            last_ = *last_ + kFrame;
        } else {
            last_ = now;
        }
    }

private:
    std::optional<std::chrono::steady_clock::time_point> last_;
};

enum class Shape { Right, Left };

// One half of a turn: the sheet in Trabalho drawn frame by frame onto the
// canvas for every x of the sequence. The canvas is see-through, so each
// frame's refresh repaints the page under it as well: the new page that the
// turn put there reaches the screen with the first frame, already covered
// by the sheet, never on its own before it.
void DrawHalf(Form2& f, Canvas& canvas, Shape shape, const std::vector<int>& xs, FramePacer& pacer)
{
    const QImage& sheet = f.Trabalho->Drawing();
    const float sw = static_cast<float>(f.Trabalho->ScaleWidth());
    const float sh = static_cast<float>(f.Trabalho->ScaleHeight());
    const int w = static_cast<int>(std::nearbyint(sw));
    const int h = static_cast<int>(std::nearbyint(sh));
    for (int x : xs) {
        const TurnPointArray TurnPoints = shape == Shape::Right ? RightShape(x, sw, sh) : LeftShape(x, sw, sh);
        const QPoint points[3] = {{TurnPoints[0].X, TurnPoints[0].Y},
                                  {TurnPoints[1].X, TurnPoints[1].Y},
                                  {TurnPoints[2].X, TurnPoints[2].Y}};
        pacer.Wait();
        canvas.Cls();
        PlgBlt(canvas.Drawing(), points, sheet, 0, 0, w, h);
        canvas.Refresh();
    }
}

}  // namespace

void Form2::Command1_Click()
{
    ProgramState& s = app_.state;
    TurnBook& book = book_;
    AlbumListModel& list = s.albumList;
    // The next spread needs a picture for its left page. Counted without
    // the book's empty entry, so that the last picture of an odd album is
    // reached whether that entry is there or not (a full album has no room
    // for it).
    if (s.CurrentIndex + 2 > list.EntryCount())
        return;

    // A step that fails is done once more with the fallback picture in
    // Img_Orig; if it fails again the turn goes on without it.
    auto step = [this](auto&& body) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                body();
                return;
            } catch (const std::exception&) {
                std::string fallback = FallbackPicturePath();
                LoadImageFile(*Img_Orig, fallback);
            }
        }
    };

    FramePacer pacer;
    step([&] {
        s.CurrentIndex = static_cast<int16_t>(s.CurrentIndex + 2);
        list.SetListIndex(s.CurrentIndex);
    });
    step([&] {
        Trabalho->SetPicture(book.PagDIR->Picture());
        StripR(Trabalho->Drawing());
    });
    // The index itself, which the list's selection follows: past the list
    // there is nothing to select, but the counter still counts.
    step([&] { book.SetCounter(s.CurrentIndex); });
    step([&] {
        // The new right page goes under the turn canvas without being shown
        // by itself: the first frame brings both to the screen together.
        book.PagDIR->SetPicture(LoadEntry(s.CurrentIndex));
        StripR(book.PagDIR->Drawing());
    });
    step([&] { DrawHalf(*this, *picDST[0], Shape::Right, FallingSequence(Trabalho->ScaleWidth(), s.RollStep), pacer); });
    step([&] {
        Trabalho->SetPicture(LoadEntry(s.CurrentIndex - 1));
        StripL(Trabalho->Drawing());
    });
    step([&] { DrawHalf(*this, *picDST[1], Shape::Left, FallingSequence(Trabalho->ScaleWidth(), s.RollStep), pacer); });
    step([&] {
        book.PagESQ->SetPicture(Trabalho->Image());
        book.PagESQ->Refresh();
        picDST[1]->Cls();
        UpdateMask(picDST[1]);
    });
}

void Form2::Command2_Click()
{
    ProgramState& s = app_.state;
    TurnBook& book = book_;
    AlbumListModel& list = s.albumList;
    if (s.CurrentIndex < 2)
        return;

    FramePacer pacer;
    s.CurrentIndex = static_cast<int16_t>(s.CurrentIndex - 2);
    list.SetListIndex(s.CurrentIndex);

    Trabalho->SetPicture(book.PagESQ->Picture());
    StripL(Trabalho->Drawing());
    book.SetCounter(list.ListIndex());

    // Under the turn canvas, shown with the first frame (as going forward).
    book.PagESQ->SetPicture(LoadEntry(s.CurrentIndex - 1));
    StripL(book.PagESQ->Drawing());

    DrawHalf(*this, *picDST[1], Shape::Left, RisingSequence(Trabalho->ScaleWidth(), s.RollStep), pacer);

    Trabalho->SetPicture(LoadEntry(s.CurrentIndex));
    StripR(Trabalho->Drawing());

    DrawHalf(*this, *picDST[0], Shape::Right, RisingSequence(Trabalho->ScaleWidth(), s.RollStep), pacer);

    // The right page's file is read once more rather than reusing the sheet.
    book.PagDIR->SetPicture(LoadEntry(s.CurrentIndex));
    StripR(book.PagDIR->Drawing());
    book.PagDIR->Refresh();
    picDST[0]->Cls();
    UpdateMask(picDST[0]);
}

}  // namespace marlowen
