#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace Dorvale {

/// The language picker's rows (System, 한국어, English, always in that order) and the
/// translation-coverage notice for the selected language, computed anew on each change.
// Not final: QML instantiates a subclass of each registered type.
class LanguageSectionInfo : public QObject {
    Q_OBJECT
    QML_ELEMENT
    /// The labels not wired for translation; negative: no coverage, so never a notice.
    Q_PROPERTY(int coverage READ coverage WRITE setCoverage NOTIFY changed)
    /// The selected language's raw value ("system", "ko", "en").
    Q_PROPERTY(QString selection READ selection WRITE setSelection NOTIFY changed)
    /// Most preferred first; starts as the user's.
    Q_PROPERTY(QStringList preferredLanguages READ preferredLanguages WRITE setPreferredLanguages NOTIFY changed)
    /// Per row: language (raw value) and label.
    Q_PROPERTY(QVariantList options READ options CONSTANT)
    /// Empty when there is none.
    Q_PROPERTY(QString notice READ notice NOTIFY changed)
    /// The notice's accessibility identifier and symbol.
    Q_PROPERTY(QString noticeIdentifier READ noticeIdentifier CONSTANT)
    Q_PROPERTY(QString noticeSymbol READ noticeSymbol CONSTANT)

public:
    explicit LanguageSectionInfo(QObject* parent = nullptr);

    [[nodiscard]] int coverage() const { return m_coverage; }
    void setCoverage(int coverage);
    [[nodiscard]] QString selection() const { return m_selection; }
    void setSelection(const QString& selection);
    [[nodiscard]] QStringList preferredLanguages() const { return m_preferredLanguages; }
    void setPreferredLanguages(const QStringList& languages);

    [[nodiscard]] QVariantList options() const;
    [[nodiscard]] QString notice() const;
    [[nodiscard]] QString noticeIdentifier() const;
    [[nodiscard]] QString noticeSymbol() const;

Q_SIGNALS:
    void changed();

private:
    int m_coverage = -1;
    QString m_selection = QStringLiteral("system");
    QStringList m_preferredLanguages;
};

}  // namespace Dorvale
