// The turn layer over the book, and the book's see-through outline: what
// the outline takes in mid-turn and after a resize step.

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "platform/canvas.h"
#include "../support/program_fixture.h"

namespace marlowen {
namespace {

using testing::EntryColor;
using testing::ProgramFixture;

bool Touches(const QRegion& mask, const QRect& r)
{
    return !(mask & r).isEmpty();
}

TEST(BookLayer, MidTurnFrameShowsTheSheetInsideTheBooksOutline)
{
    ProgramFixture f;
    f.MakeAlbum(6);
    f.StartBook();
    f.form3->Command3_Click();
    ASSERT_EQ(f.app.state.CurrentIndex, 1);
    f.app.state.RollStep = 50;  // first half: x = 200, 150, 100, 50, 0

    // The third frame of the first half, x = 100 on the right turn canvas
    // at (228, 19): the old right page squeezed to 100 pixels, its outer
    // edge sunk by 35, the lower-right corner at canvas (100, 185).
    int frame = 0;
    QImage shown;
    QRegion outline;
    QObject::connect(f.form2->picDST[0], &Canvas::Refreshed, f.form1.get(), [&] {
        if (++frame != 3)
            return;
        outline = f.form1->mask();
        shown = f.form1->grab().toImage();
    });
    f.form2->Command1_Click();
    ASSERT_EQ(frame, 5);
    ASSERT_FALSE(shown.isNull());

    const struct {
        QPoint at;  // in the book
        bool inOutline;
        QRgb colour;
    } points[] = {
        {{278, 119}, true, EntryColor(1)},  // the sheet over the page
        {{323, 199}, true, EntryColor(1)},  // the sunk sheet below the book's picture
        {{378, 94}, true, EntryColor(3)},   // the new right page, uncovered
    };
    for (const auto& p : points) {
        SCOPED_TRACE(std::to_string(p.at.x()) + "," + std::to_string(p.at.y()));
        EXPECT_EQ(outline.contains(p.at), p.inOutline);
        EXPECT_EQ(shown.pixel(p.at), p.colour);
    }
    EXPECT_FALSE(outline.contains(QPoint(378, 205))) << "no sheet there: the desktop shows";

    // Nothing inside the outline shows the key colour.
    int keyed = 0;
    for (const QRect& r : outline)
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                keyed += (shown.pixel(x, y) | 0xFF000000u) == kKeyColor;
    EXPECT_EQ(keyed, 0);

    // At rest the outline is the book's alone again.
    EXPECT_FALSE(f.form1->mask().contains(QPoint(323, 199)));
    EXPECT_EQ(f.RightPageCentre(), EntryColor(3));
}

TEST(BookLayer, OutlineFollowsEveryResizeStep)
{
    // The book picture starts at (3, 2), 450 x 188, its see-through margin
    // included; the "X" and the club sit at its right edge. Each step moves
    // the outline's right edge or bottom by the step, give or take the
    // pixel the scaled margin may gain or lose.
    const struct Case {
        const char* name;
        std::vector<int> steps;
        int dRight;
        int dBottom;
    } cases[] = {
        {"wider", {0}, 40, 0},
        {"wider twice", {0, 0}, 80, 0},
        {"narrower", {1}, -40, 0},
        {"taller", {2}, 0, 20},
        {"lower", {3}, 0, -20},
        {"wider and back", {0, 1}, 0, 0},
        {"taller and back", {2, 3}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramFixture f;
        f.MakeAlbum(4);
        f.StartBook();
        f.form3->Command3_Click();
        const QRegion start = f.form1->mask();
        const QRect before = start.boundingRect();
        ASSERT_TRUE(Touches(start, f.form1->Label3->geometry())) << "the counter is not in the outline";
        ASSERT_GE(before.right(), 440);
        ASSERT_LE(before.right(), 452);
        for (int step : c.steps)
            f.form1->Command1_Click(step);

        const QRegion outline = f.form1->mask();
        const QRect after = outline.boundingRect();
        EXPECT_NEAR(after.right() - before.right(), c.dRight, 1);
        EXPECT_NEAR(after.bottom() - before.bottom(), c.dBottom, 1);
        EXPECT_EQ(after.left(), before.left());
        EXPECT_EQ(after.top(), before.top());
        if (c.dRight == 0 && c.dBottom == 0) {
            EXPECT_EQ(outline, start) << "a step and its way back lose nothing";
        }
        EXPECT_TRUE(Touches(outline, f.form1->Label1->geometry())) << "the \"X\" is cut off";
        EXPECT_TRUE(Touches(outline, f.form1->Label3->geometry())) << "the counter is cut off";
        EXPECT_TRUE(Touches(outline, f.form1->Label2->geometry())) << "the club is cut off";
        EXPECT_TRUE((QRegion(f.form1->PagDIR->geometry()) - outline).isEmpty()) << "the right page is cut off";
    }
}

}  // namespace
}  // namespace marlowen
