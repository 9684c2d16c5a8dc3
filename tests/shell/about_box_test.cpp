/*
 * Checks how the version caption is composed and how the about box looks, where it opens and what
 * closes it. The event tests build a fresh box for every case, since a closed one could not show
 * whether the next key or click works. The modal test differs: the call under test blocks, so its
 * checks are queued beforehand and run inside the box's own event loop.
 */
#include "shell/about_box.h"

#include "../support/wait.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace marlowen {
namespace {

// Parts missing from the version count as zero, so "3" gives 3.0.0, and leading zeros drop out
// because the parts are written as numbers: "01.02.003" gives 1.2.3.
TEST(VersionCaption, WritesMajorMinorAndRevisionAsPlainNumbers)
{
    struct Case {
        const char* version;
        const char* caption;
    } const cases[] = {
        {"2.2.0", "Version 2.2.0"},
        {"1.0.0", "Version 1.0.0"},
        {"01.02.003", "Version 1.2.3"},
        {"10.20.30", "Version 10.20.30"},
        {"3", "Version 3.0.0"},
        {"4.5", "Version 4.5.0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VersionCaption(c.version), c.caption) << c.version;
}

TEST(About, ShowsTheProgramsVersionAndFixedTexts)
{
    frmAbout box;
    // The expected version is a macro that the build must define; it goes through the same caption
    // function that the first test pins down.
    EXPECT_EQ(box.lblVersion->text().toStdString(), VersionCaption(MARLOWEN_EXPECTED_VERSION));
    EXPECT_EQ(box.Label2->text(), QStringLiteral("Marlowen"));
    EXPECT_EQ(box.Label3->text(), QStringLiteral("Windows 9x/NT/2000/XP"));
    EXPECT_TRUE(box.Label1->text().contains(QChar(169)));
    EXPECT_FALSE(box.lblWarning->text().isEmpty());
    EXPECT_EQ(box.size(), QSize(482, 273));
}

TEST(About, OpensCentredOnTheScreen)
{
    frmAbout box;
    box.show();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // QRect::center() halves with integers, so an even and an odd size can differ by a pixel
    // although the box is centred.
    EXPECT_LE(std::abs(box.geometry().center().x() - screen.center().x()), 1);
    EXPECT_LE(std::abs(box.geometry().center().y() - screen.center().y()), 1);
}

TEST(About, KeysThatTypeACharacterCloseIt)
{
    // Return, Enter and Escape count as typing a character; the arrows, F1, Shift and Delete do
    // not.
    struct Case {
        Qt::Key key;
        bool closes;
    } const cases[] = {
        {Qt::Key_Return, true}, {Qt::Key_Enter, true}, {Qt::Key_Escape, true}, {Qt::Key_A, true},
        {Qt::Key_5, true},      {Qt::Key_Space, true}, {Qt::Key_Left, false}, {Qt::Key_Right, false},
        {Qt::Key_Up, false},    {Qt::Key_Down, false}, {Qt::Key_F1, false},   {Qt::Key_Shift, false},
        {Qt::Key_Delete, false},
    };
    for (const Case& c : cases) {
        frmAbout box;
        box.show();
        QTest::keyClick(&box, c.key);
        EXPECT_EQ(!box.isVisible(), c.closes) << QTest::toString(c.key);
        if (c.closes) {
            // Closing by key ends the dialog as accepted, even for Escape, which a plain QDialog
            // would report as rejected.
            EXPECT_EQ(box.result(), QDialog::Accepted);
        }
    }
}

TEST(About, AClickAnywhereClosesIt)
{
    struct Case {
        const char* where;
        QPoint at;
    } const cases[] = {
        {"top bar", {100, 4}},       {"systems label", {328, 24}},   {"name", {220, 60}},
        {"rule", {300, 80}},         {"version", {308, 108}},        {"white background", {470, 150}},
        {"legal notice", {200, 230}}, {"bottom band", {6, 266}},     {"copyright line", {420, 264}},
        {"picture", {80, 100}},
    };
    for (const Case& c : cases) {
        frmAbout box;
        box.show();
        // childAt gives null where only the box's own background lies, so the click then goes to
        // the box itself.
        QWidget* target = box.childAt(c.at);
        if (!target)
            target = &box;
        // The point is given in box coordinates, while mouseClick expects those of the widget that
        // receives it.
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&box, c.at));
        EXPECT_FALSE(box.isVisible()) << c.where;
    }
}

TEST(About, ShowModalWaitsUntilTheBoxIsClosed)
{
    QWidget owner;
    owner.show();
    // ShowModal gives no handle to its box, so it is looked up as a visible child of the owner.
    const auto openBox = [&owner]() -> frmAbout* {
        for (frmAbout* box : owner.findChildren<frmAbout*>())
            if (box->isVisible())
                return box;
        return nullptr;
    };
    bool sawBox = false;
    bool escClosedIt = false;
    // Runs inside the box's own event loop. A box that is late, or that Esc
    // does not close, is closed here after a bounded wait, so that the test
    // fails instead of blocking until ctest gives up on it.
    QTimer::singleShot(0, &owner, [&] {
        sawBox = testing::WaitFor([&] { return openBox() && QApplication::activeModalWidget() == openBox(); }, 5000);
        if (frmAbout* box = openBox())
            QTest::keyClick(box, Qt::Key_Escape);
        // Without the sawBox condition a box that never appeared would count as closed by Esc.
        escClosedIt = sawBox && testing::WaitFor([&] { return !openBox(); }, 2000);
        if (frmAbout* box = openBox())
            box->done(QDialog::Rejected);
    });
    // Blocks until the box closes; the lambda queued above refers to locals of this test, which
    // stay alive meanwhile.
    frmAbout::ShowModal(&owner);
    EXPECT_TRUE(sawBox) << "the box did not show as the modal window within 5 s";
    EXPECT_TRUE(escClosedIt) << "Esc did not close the box";
    // Hiding is not enough: once the call returns, no box may remain among the owner's children.
    EXPECT_TRUE(owner.findChildren<frmAbout*>().isEmpty());
}

}  // namespace
}  // namespace marlowen
