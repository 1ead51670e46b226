#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace Dorvale {

/// The split-view chrome's decoration for its QML catalogs: from the calling view's file
/// identifier, the metrics, the stored language and the preferred languages, each
/// column's identifier, title and widths. Recomputed whenever an input changes.
// Not final: QML instantiates a subclass of each registered type.
class ColumnCatalogChrome : public QObject {
    Q_OBJECT
    QML_ELEMENT
    /// The calling view's source-file identifier ("Module/File").
    Q_PROPERTY(QString file READ file WRITE setFile NOTIFY changed)
    /// "two" (sidebar and detail), "inspector" or "cascade" (three columns).
    Q_PROPERTY(QString chrome READ chrome WRITE setChrome NOTIFY changed)
    /// The stored "app.language" text; anything but "ko", "en" is the system's choice.
    Q_PROPERTY(QString languageRaw READ languageRaw WRITE setLanguageRaw NOTIFY changed)
    /// Most preferred first; starts as the user's (the locale variables).
    Q_PROPERTY(QStringList preferredLanguages READ preferredLanguages WRITE setPreferredLanguages NOTIFY changed)
    /// sidebarMin, sidebarIdeal, sidebarMax, contentMin, inspectorMin, inspectorIdeal,
    /// inspectorMax; starts as the catalog preset.
    Q_PROPERTY(QVariantMap metrics READ metrics WRITE setMetrics NOTIFY changed)
    /// Per column: identifier, label, inspector (bool), minWidth, idealWidth, maxWidth (-1: none).
    Q_PROPERTY(QVariantList columns READ columns NOTIFY changed)
    /// The three surface records (id, title, source, readCommand): sidebar, content, inspector.
    Q_PROPERTY(QVariantList surfaces READ surfaces NOTIFY changed)

public:
    explicit ColumnCatalogChrome(QObject* parent = nullptr);

    [[nodiscard]] QString file() const { return m_file; }
    void setFile(const QString& file);
    [[nodiscard]] QString chrome() const { return m_chrome; }
    void setChrome(const QString& chrome);
    [[nodiscard]] QString languageRaw() const { return m_languageRaw; }
    void setLanguageRaw(const QString& raw);
    [[nodiscard]] QStringList preferredLanguages() const { return m_preferredLanguages; }
    void setPreferredLanguages(const QStringList& languages);
    [[nodiscard]] QVariantMap metrics() const { return m_metrics; }
    void setMetrics(const QVariantMap& metrics);

    [[nodiscard]] QVariantList columns() const;
    [[nodiscard]] QVariantList surfaces() const;

    /// A surface record in its encoded (JSON) form.
    Q_INVOKABLE static QString encodeSurface(const QVariantMap& surface);
    /// The record of an encoded form: {ok: true, id, title, source, readCommand}, or
    /// {ok: false, error} when a key is missing, not a text, or the text is no JSON.
    Q_INVOKABLE static QVariantMap decodeSurface(const QString& json);

Q_SIGNALS:
    void changed();

private:
    QString m_file;
    QString m_chrome = QStringLiteral("two");
    QString m_languageRaw;
    QStringList m_preferredLanguages;
    QVariantMap m_metrics;
};

}  // namespace Dorvale
