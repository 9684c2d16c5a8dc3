#pragma once

// Waiting for what a test expects, with a time limit. Qt's QTRY_* macros
// record their failures with Qt Test's own runner, which GoogleTest never
// hears of: a timed-out QTRY_VERIFY returns quietly and the test passes.
// Use ASSERT_TRUE(WaitFor(...)) instead.

#include <QTest>
#include <functional>

namespace marlowen::testing {

// Runs the event loop until `condition` holds or `timeoutMs` has passed;
// answers whether it held.
[[nodiscard]] inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 2000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return condition();
        QTest::qWait(10);
    }
    return true;
}

}  // namespace marlowen::testing
