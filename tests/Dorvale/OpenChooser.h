#pragma once

#include <gtest/gtest.h>

class QQuickItem;
class QQuickWindow;

namespace DorvaleTest {

class HeardEvents;

/// Opens the chooser that holds the keyboard with Space, as a person does, and waits until
/// its list is open and drawn; false when it does not open.
[[nodiscard]] bool openByKeys(QQuickWindow& window, QQuickItem& chooser);

/// The entry of the chooser's open list that the arrow keys have reached (the one drawn
/// highlighted), or null.
[[nodiscard]] QQuickItem* reachedEntry(QQuickItem& chooser);

/// Whether the entry the arrow keys reached in the chooser's open list is the last focus
/// `told` heard, by the name the tree gives it, and is heard selected.
[[nodiscard]] ::testing::AssertionResult toldAsReached(QQuickWindow& window, QQuickItem& chooser,
                                                       const HeardEvents& told);

}  // namespace DorvaleTest
