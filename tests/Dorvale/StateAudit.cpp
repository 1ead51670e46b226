/*
 * Compares what is drawn with what the accessibility tree reports, collecting a line for each
 * visible disabled control that gives a listener neither the disabled state nor the agreed
 * description.
 */
#include "StateAudit.h"

#include "LayoutAudit.h"

#include <QAccessible>
#include <QQuickItem>

namespace {

/// The item's Accessible.description, as a screen reader would read it.
QString accessibleDescription(QQuickItem& item)
{
    if (QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&item); face != nullptr) {
        return face->text(QAccessible::Description);
    }
    return {};
}

bool heardDisabled(QQuickItem& item)
{
    // A control without an accessible interface counts as not heard disabled, so its description
    // decides.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&item);
    return face != nullptr && face->state().disabled;
}

}  // namespace

QStringList DorvaleTest::disabledControlsHeardAsUsable(QQuickWindow& window, const QString& unavailable)
{
    QStringList faults;
    for (QQuickItem* control : visibleControls(window)) {
        if (control->isEnabled() || heardDisabled(*control)) {
            continue;
        }
        // The match is exact; a missing interface yields an empty description, which is reported
        // unless `unavailable` is empty too.
        if (const QString description = accessibleDescription(*control); description != unavailable) {
            faults << describeControl(*control) + QStringLiteral(": drawn disabled, heard as usable (description \"") +
                          description + QStringLiteral("\")");
        }
    }
    return faults;
}
