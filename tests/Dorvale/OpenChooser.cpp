/*
 * Drives a chooser's drop-down list by keyboard and compares the highlighted entry with the focus
 * events heard and with the accessible tree. The list has to be opened first, by openByKeys.
 * toldAsReached then finds the entry through reachedEntry and stops at the first mismatch, with a
 * message that says which one it was.
 */
#include "OpenChooser.h"

#include "AccessibleTree.h"
#include "HeardEvents.h"

#include "QmlHarness.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace {

QObject* listOf(QQuickItem& chooser)
{
    return chooser.property("popup").value<QObject*>();
}

}  // namespace

bool DorvaleTest::openByKeys(QQuickWindow& window, QQuickItem& chooser)
{
    // The key goes to the window, which hands it to the focused item, so the chooser must already
    // hold the focus.
    QTest::keyClick(&window, Qt::Key_Space);
    QObject* list = listOf(chooser);
    const bool opened = list != nullptr && QmlHarness::waitFor([&] { return list->property("opened").toBool(); });
    QmlHarness::settle();
    return opened;
}

QQuickItem* DorvaleTest::reachedEntry(QQuickItem& chooser)
{
    QObject* list = listOf(chooser);
    // The popup's content is a view, and the entries are children of that view's own contentItem.
    auto* view = list != nullptr ? list->property("contentItem").value<QQuickItem*>() : nullptr;
    auto* entries = view != nullptr ? view->property("contentItem").value<QQuickItem*>() : nullptr;
    if (entries == nullptr) {
        return nullptr;
    }
    for (QQuickItem* entry : entries->childItems()) {
        // The class test skips other children of the view, such as a highlight bar.
        if (entry->inherits("QQuickItemDelegate") && entry->property("highlighted").toBool()) {
            return entry;
        }
    }
    return nullptr;
}

::testing::AssertionResult DorvaleTest::toldAsReached(QQuickWindow& window, QQuickItem& chooser,
                                                      const HeardEvents& told)
{
    QQuickItem* reached = reachedEntry(chooser);
    if (reached == nullptr) {
        return ::testing::AssertionFailure() << "no entry reached";
    }
    const QList<HeardEvents::Event> focus = told.events(QAccessible::Focus);
    if (focus.isEmpty() || focus.last().object != reached) {
        return ::testing::AssertionFailure() << "the entry reached was not told as the focus";
    }
    QAccessibleInterface* heard = heardInTree(window, reached);
    if (heard == nullptr) {
        return ::testing::AssertionFailure() << "the entry reached is not in the tree";
    }
    // The name recorded with the event is compared with the one the tree gives now. Two empty
    // names would match, hence the second test.
    if (focus.last().name != heard->text(QAccessible::Name) || focus.last().name.isEmpty()) {
        return ::testing::AssertionFailure() << "told as \"" << focus.last().name.toStdString() << "\", heard as \""
                                             << heard->text(QAccessible::Name).toStdString() << "\"";
    }
    if (!heard->state().selected) {
        return ::testing::AssertionFailure() << "the entry reached is not heard selected";
    }
    return ::testing::AssertionSuccess() << focus.last().name.toStdString();
}
