/*
 * Bridges the localization kit to Qt: the kit's callbacks become signals, and lookups convert
 * between QString and UTF-8 std::string on the way in and out. The setter emits nothing itself;
 * listeners hear of a change only through the callbacks set in the constructor.
 */
#include "QtSupport/AppLocalization.h"

#include "LocalizationKit/AppLanguage.h"
#include "LocalizationKit/LocalizationManager.h"

#include <exception>
#include <vector>

using namespace Dorvale;

AppLocalization::AppLocalization(LocalizationKit::Bundle baseBundle, std::string defaultsKey,
                                 PlatformKit::UserDefaults& userDefaults, QObject* parent)
    : QObject(parent)
    , m_kit(std::move(baseBundle), std::move(defaultsKey), userDefaults)
{
    m_kit.setWillChangeCallback([this] { Q_EMIT languageWillChange(); });
    m_kit.manager().setChangeCallback([this](LocalizationKit::LocalizationManager::Change change) {
        switch (change) {
        case LocalizationKit::LocalizationManager::Change::language:
            Q_EMIT languageChanged();
            break;
        case LocalizationKit::LocalizationManager::Change::activeBundle:
            Q_EMIT textsChanged();
            break;
        }
    });
}

QString AppLocalization::language() const
{
    const auto raw = LocalizationKit::rawValue(m_kit.language());
    return QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
}

bool AppLocalization::setLanguage(const QString& raw)
{
    const auto language = LocalizationKit::appLanguageFromRaw(raw.toStdString());
    // An unknown raw value is refused before the kit is touched, so false covers both this case
    // and a change that failed.
    if (!language) {
        return false;
    }
    try {
        m_kit.setLanguage(*language);
        return true;
    } catch (const std::exception&) {
        // The manager changed nothing; the caller shows the refusal.
        return false;
    }
}

QString AppLocalization::string(const QString& key) const
{
    return QString::fromStdString(m_kit.string(key.toStdString()));
}

QString AppLocalization::format(const QString& key, const QVariantList& values) const
{
    std::vector<std::string> texts;
    texts.reserve(static_cast<std::size_t>(values.size()));
    // Values become text before the lookup, so the number 3 fills its slot as "3". A value with no
    // text form gives an empty string but keeps its place, so later values stay in their slots.
    for (const QVariant& value : values) {
        texts.push_back(value.toString().toStdString());
    }
    return QString::fromStdString(m_kit.string(key.toStdString(), texts));
}
