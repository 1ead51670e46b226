#pragma once

#include "Dorvale/AppModel.h"

#include "DorvaleCore/AutoUpdateAppPolicy.h"
#include "DorvaleCore/AutoUpdatePolicyService.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <vector>

namespace Dorvale {

/// The rows of the automatic-update section: each installed fleet application of the
/// model's library status with its update-check setting. Every change goes through the
/// policy service on a worker (over <home>/Library/Preferences), and the rows are read
/// again afterwards; the rows change only then and when `reload` is called.
// Not final: QML instantiates a subclass of each registered type.
class AutoUpdatePolicyList : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Dorvale::AppModel* model READ model WRITE setModel NOTIFY modelChanged)
    /// Per row: bundleID, displayName, automaticChecks.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(int minimumHours READ minimumHours CONSTANT)
    Q_PROPERTY(int maximumHours READ maximumHours CONSTANT)
    Q_PROPERTY(int defaultHours READ defaultHours CONSTANT)

public:
    using QObject::QObject;

    [[nodiscard]] AppModel* model() const { return m_model; }
    void setModel(AppModel* model);
    [[nodiscard]] QVariantList rows() const;
    [[nodiscard]] static int minimumHours();
    [[nodiscard]] static int maximumHours();
    [[nodiscard]] static int defaultHours();

    /// Reads the rows again (the section is shown).
    Q_INVOKABLE void reload();
    /// Every listed application with a bundle id, installed or not.
    Q_INVOKABLE void setAll(bool enabled);
    Q_INVOKABLE void setAutomaticChecks(const QString& bundleID, bool enabled);
    /// The interval (kept within 1…336 hours) for every row shown, once each; then one re-read.
    Q_INVOKABLE void applyInterval(int hours);

Q_SIGNALS:
    void modelChanged();
    void rowsChanged();
    /// A change was written and the rows read again.
    void applied();

private:
    using Change = std::function<void(const DorvaleCore::AutoUpdatePolicyService& policy,
                                      const std::vector<DorvaleCore::VarnLibraryApp>& apps,
                                      const std::vector<DorvaleCore::AutoUpdateAppPolicy>& rows)>;
    void run(Change change);

    QPointer<AppModel> m_model;
    std::vector<DorvaleCore::AutoUpdateAppPolicy> m_rows;
};

}  // namespace Dorvale
