#include "platform/refuse_minimise.h"

#include <QDialog>
#include <QWidget>
#include <gtest/gtest.h>

#include "../support/wait.h"

namespace marlowen {
namespace {

// A window that refuses to be minimised comes back, and so do the windows
// that own it: the window manager minimises an owned window together with
// its owner.
TEST(RefuseMinimise, AMinimisedWindowComesBackWithItsOwner)
{
    QWidget owner;
    owner.show();
    QDialog window(&owner);
    RefuseMinimise(&window);
    window.show();

    owner.setWindowState(owner.windowState() | Qt::WindowMinimized);
    window.setWindowState(window.windowState() | Qt::WindowMinimized);
    ASSERT_TRUE(window.isMinimized());
    ASSERT_TRUE(owner.isMinimized());

    ASSERT_TRUE(testing::WaitFor([&] { return !window.isMinimized() && !owner.isMinimized(); }, 5000));
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(owner.isVisible());
}

}  // namespace
}  // namespace marlowen
