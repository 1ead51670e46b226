#include "CredentialPickerSource.h"

#include "LocalizationKit/Bundle.h"
#include "LocalizationKit/CLILocalization.h"
#include "LocalizationKit/ResourceBundle.h"

#include "PlatformKit/Environment.h"
#include "PlatformKit/UserDefaults.h"

#include <QMetaObject>
#include <QThread>

using namespace Dorvale;
using CredentialPickerKit::CredentialPickerModel;
using CredentialPickerKit::CredentialPickerPresentation;

namespace {

std::optional<std::string> optionalText(const QString& text)
{
    return text.isEmpty() ? std::nullopt : std::optional(text.toStdString());
}

}  // namespace

CredentialPickerSource::CredentialPickerSource(QObject* parent)
    : QObject(parent), m_selection([this](const std::string& id) { Q_EMIT selected(QString::fromStdString(id)); })
{
    m_worker.setMaxThreadCount(1);
}

CredentialPickerSource::~CredentialPickerSource()
{
    m_worker.waitForDone();
}

void CredentialPickerSource::componentComplete()
{
    build();
}

void CredentialPickerSource::build()
{
    if (m_model) {
        return;
    }
    // No path: the client finds the helper itself, VESSRA_CLI_PATH first.
    m_client = std::make_unique<VessraClientKit::VessraCLIClient>(std::nullopt, m_runner, PlatformKit::currentEnvironment());
    CredentialPickerKit::CredentialHint hint;
    hint.kind = optionalText(m_hintKind);
    hint.host = optionalText(m_hintHost);
    hint.purpose = m_purpose.toStdString();
    m_model = std::make_unique<CredentialPickerModel>(m_agentID.toStdString(), m_initialSelectedID.toStdString(),
                                                      std::move(hint), *m_client);
    m_model->setChangeHandler([this](CredentialPickerModel::Property property) {
        if (QThread::currentThread() == thread()) {
            apply(property);
        } else {
            QMetaObject::invokeMethod(this, [this, property] { apply(property); }, Qt::QueuedConnection);
        }
    });
    m_presentation = CredentialPickerPresentation::of(*m_model);
    Q_EMIT presentationChanged();
}

void CredentialPickerSource::apply(CredentialPickerModel::Property property)
{
    m_presentation = CredentialPickerPresentation::of(*m_model);
    Q_EMIT presentationChanged();
    if (property == CredentialPickerModel::Property::selectedID) {
        m_selection.changed(m_model->selectedID());
    }
}

void CredentialPickerSource::appeared()
{
    build();
    m_selection.appeared(m_model->selectedID());
    load();
}

void CredentialPickerSource::load()
{
    build();
    CredentialPickerModel* model = m_model.get();
    m_worker.start([model] { model->load(); });
}

QString CredentialPickerSource::block() const
{
    switch (m_presentation.block) {
    case CredentialPickerPresentation::Block::loading: return QStringLiteral("loading");
    case CredentialPickerPresentation::Block::vaultUnavailable: return QStringLiteral("vaultUnavailable");
    case CredentialPickerPresentation::Block::failed: return QStringLiteral("failed");
    case CredentialPickerPresentation::Block::empty: return QStringLiteral("empty");
    case CredentialPickerPresentation::Block::cards: return QStringLiteral("cards");
    }
    return QStringLiteral("loading");
}

QString CredentialPickerSource::message() const
{
    return QString::fromStdString(m_presentation.message);
}

QVariantList CredentialPickerSource::options() const
{
    QVariantList list;
    for (const CredentialPickerPresentation::Option& option : m_presentation.options) {
        list.push_back(QVariantMap{{QStringLiteral("value"), QString::fromStdString(option.value)},
                                   {QStringLiteral("name"), QString::fromStdString(option.name)},
                                   {QStringLiteral("subtitle"), QString::fromStdString(option.subtitle)}});
    }
    return list;
}

QString CredentialPickerSource::providerID() const
{
    return m_presentation.statusRow ? QString::fromStdString(m_presentation.statusRow->providerID) : QString();
}

QString CredentialPickerSource::newCredentialURL() const
{
    return QString::fromStdString(m_presentation.newCredentialURL.value_or(std::string()));
}

QString CredentialPickerSource::selectedID() const
{
    return m_model ? QString::fromStdString(m_model->selectedID()) : m_initialSelectedID;
}

void CredentialPickerSource::setSelectedID(const QString& id)
{
    build();
    m_model->setSelectedID(id.toStdString());
}

QString CredentialPickerSource::searchText() const
{
    return m_model ? QString::fromStdString(m_model->searchText()) : QString();
}

void CredentialPickerSource::setSearchText(const QString& text)
{
    build();
    m_model->setSearchText(text.toStdString());
}

int CredentialPickerSource::totalCards() const
{
    return m_model ? m_model->state().total : 0;
}

QString CredentialPickerSource::storedLanguageText(const QString& key, const QString& bundlePath)
{
    std::optional<LocalizationKit::Bundle> bundle;
    if (!bundlePath.isEmpty()) {
        bundle = LocalizationKit::Bundle::open(bundlePath.toStdString());
    }
    const PlatformKit::UserDefaults defaults(PlatformKit::UserDefaults::standardDomain);
    return QString::fromStdString(LocalizationKit::CLILocalization::string(
        key.toStdString(), LocalizationKit::CLILocalization::languageDefaultsKey, defaults,
        bundle ? *bundle : LocalizationKit::ResourceBundle::localization()));
}
