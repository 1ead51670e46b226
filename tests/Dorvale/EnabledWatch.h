#pragma once

#include <QObject>
#include <QQuickItem>

#include <functional>
#include <vector>

namespace DorvaleTest {

/// Runs `work` and answers each enabled state `item` took meanwhile, in order: what a
/// view did while the model was busy, seen even when it ends as it began.
inline std::vector<bool> enabledChangesWhile(QQuickItem& item, const std::function<void()>& work)
{
    std::vector<bool> changes;
    const QMetaObject::Connection watch =
        QObject::connect(&item, &QQuickItem::enabledChanged, &item, [&] { changes.push_back(item.isEnabled()); });
    work();
    QObject::disconnect(watch);
    return changes;
}

}  // namespace DorvaleTest
