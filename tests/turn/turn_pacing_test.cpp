// The pace of a page turn: however fast the frames are drawn, no more than
// one reaches the screen per display refresh (60 a second), so a turn of
// 2 x 41 frames lasts about 1.4 s.
//
// Only lower bounds on time are checked: a loaded machine may make a turn
// slower, never faster. Frame k of a turn (counted from 0) cannot reach the
// screen sooner than k refresh periods after the turn began.

#include <gtest/gtest.h>

#include <QObject>
#include <chrono>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "../support/program_fixture.h"

namespace marlowen {
namespace {

using testing::ProgramFixture;
using Clock = std::chrono::steady_clock;

// 1/60 s, in microseconds, less a microsecond for the clock's rounding.
constexpr long kRefreshMicroseconds = 16666;

TEST(TurnPacing, AFrameReachesTheScreenAtMostOncePerDisplayRefresh)
{
    for (const bool forward : {true, false}) {
        SCOPED_TRACE(forward ? "forward" : "backward");
        ProgramFixture f;
        f.MakeAlbum(6);
        f.StartBook();
        ASSERT_EQ(f.app.state.RollStep, 5);
        ASSERT_EQ(f.form2->Trabalho->ScaleWidth(), 200);  // so 200 / 5 + 1 = 41 frames a half
        f.form3->Command3_Click();  // entries 0 and 1
        if (!forward)
            f.form2->Command1_Click();  // entries 2 and 3, to turn back from

        std::vector<Clock::time_point> shown;
        QObject context;
        for (Canvas* canvas : f.form2->picDST)
            QObject::connect(canvas, &Canvas::Refreshed, &context, [&shown] { shown.push_back(Clock::now()); });

        const Clock::time_point start = Clock::now();
        if (forward)
            f.form2->Command1_Click();
        else
            f.form2->Command2_Click();

        ASSERT_EQ(shown.size(), 82u) << "frames of the turn";
        for (size_t k = 0; k < shown.size(); ++k) {
            const long after = static_cast<long>(
                std::chrono::duration_cast<std::chrono::microseconds>(shown[k] - start).count());
            if (after < static_cast<long>(k) * kRefreshMicroseconds) {
                ADD_FAILURE() << "frame " << k << " reached the screen " << after / 1000.0
                              << " ms after the turn began, sooner than " << k << " refresh periods";
                break;
            }
        }
    }
}

}  // namespace
}  // namespace marlowen
