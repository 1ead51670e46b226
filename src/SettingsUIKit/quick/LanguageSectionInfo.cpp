/*
 * Gives QML the language picker's rows and its coverage notice. Only the inputs are stored: notice
 * builds a fresh section from them at each read, and a setter that sees a new value emits changed
 * so that bindings read it again.
 */
#include "LanguageSectionInfo.h"

#include "SettingsUIKit/LanguageSettingsSection.h"

#include "LocalizationKit/PreferredLanguages.h"

using namespace Dorvale;

namespace {

// The length is passed along because a string_view need not end in a null byte.
QString qText(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

LanguageSectionInfo::LanguageSectionInfo(QObject* parent) : QObject(parent)
{
    // Read once, at construction; after that the list changes only through setPreferredLanguages.
    for (const std::string& language : LocalizationKit::PreferredLanguages::current()) {
        m_preferredLanguages.push_back(QString::fromStdString(language));
    }
}

void LanguageSectionInfo::setCoverage(int coverage)
{
    if (coverage != m_coverage) {
        m_coverage = coverage;
        Q_EMIT changed();
    }
}

void LanguageSectionInfo::setSelection(const QString& selection)
{
    if (selection != m_selection) {
        m_selection = selection;
        Q_EMIT changed();
    }
}

void LanguageSectionInfo::setPreferredLanguages(const QStringList& languages)
{
    if (languages != m_preferredLanguages) {
        m_preferredLanguages = languages;
        Q_EMIT changed();
    }
}

QVariantList LanguageSectionInfo::options() const
{
    QVariantList rows;
    // The section is default-made, so the rows do not depend on this object's inputs, as a
    // constant property requires.
    for (const auto& option : SettingsUIKit::LanguageSettingsSection{}.options()) {
        rows.push_back(QVariantMap{{QStringLiteral("language"), qText(LocalizationKit::rawValue(option.language))},
                                   {QStringLiteral("label"), QString::fromStdString(option.label)}});
    }
    return rows;
}

QString LanguageSectionInfo::notice() const
{
    SettingsUIKit::LanguageSettingsSection section;
    // A negative count leaves the coverage absent, which means no notice; zero still makes a
    // coverage, and the section decides what it shows.
    if (m_coverage >= 0) {
        section.coverage = LocalizationKit::TranslationCoverage(m_coverage);
    }
    std::vector<std::string> preferred;
    for (const QString& each : m_preferredLanguages) {
        preferred.push_back(each.toStdString());
    }
    const auto selection = LocalizationKit::appLanguageFromStored(m_selection.toStdString());
    return QString::fromStdString(section.notice(selection, preferred).value_or(std::string()));
}

QString LanguageSectionInfo::noticeIdentifier() const
{
    return qText(SettingsUIKit::LanguageSettingsSection::noticeIdentifier);
}

QString LanguageSectionInfo::noticeSymbol() const
{
    return qText(SettingsUIKit::LanguageSettingsSection::noticeSymbol);
}
