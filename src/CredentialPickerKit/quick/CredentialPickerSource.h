#pragma once

#include "CredentialPickerKit/CredentialPickerModel.h"
#include "CredentialPickerKit/CredentialPickerPresentation.h"


#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace Dorvale {

/// The card picker's model for its QML view: the kit's CredentialPickerModel over the
/// vault's command-line helper (found as the vault client finds it, VESSRA_CLI_PATH
/// first), built once its inputs are set. Loads run one at a time on a thread of their
/// own; what the view shows is the kit's presentation, recomputed on the GUI thread
/// after each change. When the source goes (its section disappears) a running load is
/// cancelled (the helper is stopped) and left to end by itself: the GUI thread never
/// waits for a slow vault.
/// Every change of the selection after the view appeared is reported through `selected`,
/// trimmed; the value shown at first never is.
// Not final: QML instantiates a subclass of each registered type.
class CredentialPickerSource : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    // Inputs, read once when the source is built.
    Q_PROPERTY(QString agentID MEMBER m_agentID NOTIFY inputsChanged)
    Q_PROPERTY(QString initialSelectedID MEMBER m_initialSelectedID NOTIFY inputsChanged)
    Q_PROPERTY(QString hintKind MEMBER m_hintKind NOTIFY inputsChanged)
    Q_PROPERTY(QString hintHost MEMBER m_hintHost NOTIFY inputsChanged)
    Q_PROPERTY(QString purpose MEMBER m_purpose NOTIFY inputsChanged)
    // What the view shows.
    /// "loading", "vaultUnavailable", "failed", "empty" or "cards".
    Q_PROPERTY(QString block READ block NOTIFY presentationChanged)
    Q_PROPERTY(QString message READ message NOTIFY presentationChanged)
    Q_PROPERTY(bool showsSearchField READ showsSearchField NOTIFY presentationChanged)
    /// The none option first, then the visible cards: value, name, subtitle.
    Q_PROPERTY(QVariantList options READ options NOTIFY presentationChanged)
    Q_PROPERTY(bool hasStatusRow READ hasStatusRow NOTIFY presentationChanged)
    Q_PROPERTY(bool secretReady READ secretReady NOTIFY presentationChanged)
    Q_PROPERTY(QString providerID READ providerID NOTIFY presentationChanged)
    /// Empty when there is no link.
    Q_PROPERTY(QString newCredentialURL READ newCredentialURL NOTIFY presentationChanged)
    Q_PROPERTY(QString selectedID READ selectedID WRITE setSelectedID NOTIFY presentationChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY presentationChanged)
    Q_PROPERTY(int totalCards READ totalCards NOTIFY presentationChanged)

public:
    explicit CredentialPickerSource(QObject* parent = nullptr);
    ~CredentialPickerSource() override;

    void classBegin() override {}
    void componentComplete() override;

    [[nodiscard]] QString block() const;
    [[nodiscard]] QString message() const;
    [[nodiscard]] bool showsSearchField() const { return m_presentation.showsSearchField; }
    [[nodiscard]] QVariantList options() const;
    [[nodiscard]] bool hasStatusRow() const { return m_presentation.statusRow.has_value(); }
    [[nodiscard]] bool secretReady() const { return m_presentation.statusRow && m_presentation.statusRow->secretReady; }
    [[nodiscard]] QString providerID() const;
    [[nodiscard]] QString newCredentialURL() const;
    [[nodiscard]] QString selectedID() const;
    void setSelectedID(const QString& id);
    [[nodiscard]] QString searchText() const;
    void setSearchText(const QString& text);
    [[nodiscard]] int totalCards() const;

    /// The view appeared: one load, and the selection it shows is the starting value.
    Q_INVOKABLE void appeared();
    /// Loads the cards on the worker.
    Q_INVOKABLE void load();
    /// The text of a key in the stored language ("app.language" of the standard
    /// defaults), from the given localization bundle or the application's.
    Q_INVOKABLE static QString storedLanguageText(const QString& key, const QString& bundlePath);

Q_SIGNALS:
    void inputsChanged();
    void presentationChanged();
    /// The user's choice, trimmed; "" for "선택 안 함".
    void selected(const QString& id);

private:
    void build();
    void apply(CredentialPickerKit::CredentialPickerModel::Property property);

    QString m_agentID;
    QString m_initialSelectedID;
    QString m_hintKind;
    QString m_hintHost;
    QString m_purpose;

    /// What a load needs; a load that outlives the source keeps it alive.
    struct Loads;

    std::shared_ptr<Loads> m_loads;
    // Borrowed from m_loads, for the GUI thread's reads.
    CredentialPickerKit::CredentialPickerModel* m_model = nullptr;
    CredentialPickerKit::CredentialPickerPresentation m_presentation;
    CredentialPickerKit::CredentialPickerSelection m_selection;
};

}  // namespace Dorvale
