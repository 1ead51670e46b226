#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace Dorvale {

/// The order of items among their siblings, which Qt Quick's Tab order and the
/// accessibility tree follow, set from the views: a view that reuses its delegates
/// leaves each where it was first made, whatever it shows now.
// Not final: QML instantiates a subclass of each registered type.
class SiblingOrder : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    /// Places the items, siblings of one parent, one after the other in the order given;
    /// where the first one stands and the other children stay as they are. What is no
    /// item of that parent is left out.
    Q_INVOKABLE void arrange(const QVariantList& items) const;
};

}  // namespace Dorvale
