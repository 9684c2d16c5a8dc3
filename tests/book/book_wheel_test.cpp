// The wheel over the book turns one spread a notch: away from the user
// forward, towards the user back, touchpad steps adding up to a notch.
// The events here are the book's own; a real wheel over a page or the
// binding reaches the book through its controls, which the end-to-end
// scenario checks with the X server's own wheel.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <vector>

#include "platform/canvas.h"
#include "../support/program_fixture.h"

namespace marlowen {
namespace {

using testing::EntryColor;
using testing::ProgramFixture;

// One step of a wheel: its vertical angle in eighths of a degree (a mouse
// notch is 120), and whether the system reports it inverted.
struct Step {
    int angle;
    bool inverted = false;
    int horizontal = 0;
};

QWheelEvent* WheelOver(QWidget* w, const Step& s)
{
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    return new QWheelEvent(at, w->mapToGlobal(at), QPoint(), QPoint(s.horizontal, s.angle), Qt::NoButton,
                           Qt::NoModifier, Qt::NoScrollPhase, s.inverted);
}

void Send(QWidget* w, const Step& s)
{
    QWheelEvent* e = WheelOver(w, s);
    QApplication::sendEvent(w, e);
    delete e;
}

TEST(BookWheel, NotchesTurnSpreadsAndTouchpadStepsAddUp)
{
    const struct Case {
        const char* name;
        int from;                 // CurrentIndex for "Ok", in a 14-entry album
        std::vector<Step> steps;  // sent to the book
        int index;                // CurrentIndex afterwards
    } cases[] = {
        {"a notch away turns forward", 4, {{120}}, 6},
        {"a notch towards turns back", 4, {{-120}}, 2},
        {"three notches, three spreads", 4, {{120}, {120}, {120}}, 10},
        {"two notches in one event", 4, {{240}}, 8},
        {"eight touchpad steps make a notch", 4, {{15}, {15}, {15}, {15}, {15}, {15}, {15}, {15}}, 6},
        {"seven touchpad steps do not", 4, {{15}, {15}, {15}, {15}, {15}, {15}, {15}}, 4},
        {"touchpad steps back", 4, {{-40}, {-40}, {-40}}, 2},
        {"a notch and a half, then the half", 4, {{180}, {60}}, 8},
        {"steps that turn round start afresh", 4, {{100}, {-30}, {100}}, 4},
        {"an inverted wheel counts its own direction", 4, {{-120, true}}, 6},
        {"sideways does nothing", 4, {{0, false, 120}, {0, false, -120}}, 4},
        {"refused past the last spread", 12, {{120}, {120}}, 14},
        {"refused before the first spread", 0, {{-120}}, 1},
        {"at the end, back still turns", 14, {{120}, {-120}}, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramFixture f;
        f.MakeAlbum(14);
        f.StartBook();
        f.app.state.RollStep = 50;
        f.app.state.CurrentIndex = static_cast<int16_t>(c.from);
        f.form3->Command3_Click();
        ASSERT_EQ(f.app.state.CurrentIndex, std::max(c.from, 1));  // "Ok" shows 0 as 1

        for (const Step& s : c.steps)
            Send(f.form1.get(), s);

        EXPECT_EQ(f.app.state.CurrentIndex, c.index);
        EXPECT_EQ(f.Counter(), QString("%1/14").arg(c.index));
        EXPECT_EQ(f.LeftPageCentre(), EntryColor(c.index - 1));
        if (c.index < 14) {  // the last spread's right page is the empty entry
            EXPECT_EQ(f.RightPageCentre(), EntryColor(c.index));
        }
    }
}

TEST(BookWheel, NotchesDuringATurnWaitAndTurnOnceEachInOrder)
{
    ProgramFixture f;
    f.MakeAlbum(14);
    f.StartBook();
    f.app.state.RollStep = 50;
    f.form3->Command3_Click();
    ASSERT_EQ(f.app.state.CurrentIndex, 1);

    // Forward, forward, back, and a touchpad's notch forward, while the
    // first turn runs.
    testing::TurnLog log(f, [&] {
        for (Step s : {Step{120}, Step{120}, Step{-120}, Step{60}, Step{60}})
            QApplication::postEvent(f.form1.get(), WheelOver(f.form1.get(), s));
    });
    Send(f.form1.get(), {120});
    EXPECT_EQ(log.spreads, std::vector<int>{3}) << "the notches that came during the turn were handled inside it";
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();

    EXPECT_EQ(log.spreads, (std::vector<int>{3, 5, 7, 5, 7}));
    EXPECT_EQ(f.app.state.CurrentIndex, 7);
    EXPECT_EQ(f.Counter(), "7/14");
    EXPECT_EQ(f.RightPageCentre(), EntryColor(7));
}

}  // namespace
}  // namespace marlowen
