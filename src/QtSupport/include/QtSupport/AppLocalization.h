#pragma once

#include "LocalizationKit/AppLocalization.h"
#include "LocalizationKit/Bundle.h"

#include "PlatformKit/UserDefaults.h"

#include <QObject>
#include <QString>
#include <QVariantList>

#include <string>

namespace Dorvale {

/// The Qt face of the language setting: LocalizationKit's wrapper, with its will-change
/// announcement and the manager's change reports turned into signals, so that windows
/// can retitle themselves at once. Lives on the GUI thread.
class AppLocalization final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString language READ language NOTIFY languageChanged)

public:
    /// Owns a new manager made from the three arguments; `userDefaults` must outlive it.
    AppLocalization(LocalizationKit::Bundle baseBundle, std::string defaultsKey, PlatformKit::UserDefaults& userDefaults,
                    QObject* parent = nullptr);

    [[nodiscard]] LocalizationKit::AppLocalization& kit() { return m_kit; }
    [[nodiscard]] const LocalizationKit::AppLocalization& kit() const { return m_kit; }

    /// "system", "ko" or "en".
    [[nodiscard]] QString language() const;

    /// Emits languageWillChange on every call (also an unchanged choice), then stores the
    /// choice; languageChanged and textsChanged follow only for what really changed.
    /// A raw value other than "system", "ko" or "en" is refused, as is a choice that
    /// cannot be stored; both answer false and change nothing.
    Q_INVOKABLE bool setLanguage(const QString& raw);

    /// The text of the key in the active language, or the key itself.
    Q_INVOKABLE QString string(const QString& key) const;
    /// The same with its slots filled by the values' texts, in order.
    Q_INVOKABLE QString format(const QString& key, const QVariantList& values) const;

Q_SIGNALS:
    void languageWillChange();
    void languageChanged();
    /// string() answers from another language folder.
    void textsChanged();

private:
    LocalizationKit::AppLocalization m_kit;
};

}  // namespace Dorvale
