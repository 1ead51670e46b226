/*
 * Connects the picker model to its QML view. The first call that needs the model builds one shared
 * block with the stop source, command runner, client and model; each load thread holds a reference
 * to it, so it can outlive the QObject. Model changes pass through the change handler to apply(),
 * queued to the object's thread when they start on another, and apply() recomputes the cached
 * presentation before it signals the view and passes on a new selection. Destruction requests a
 * stop and clears the owner pointer under its lock, which cuts that path without joining a thread.
 */
#include "CredentialPickerSource.h"

#include "LocalizationKit/Bundle.h"
#include "LocalizationKit/CLILocalization.h"
#include "LocalizationKit/ResourceBundle.h"

#include "PlatformKit/Environment.h"
#include "PlatformKit/UserDefaults.h"

#include "CommandKit/ProcessCommandRunner.h"
#include "VessraClientKit/VessraCLIClient.h"

#include <QMetaObject>
#include <QThread>

#include <mutex>
#include <stop_token>
#include <thread>

using namespace Dorvale;
using CredentialPickerKit::CredentialPickerModel;
using CredentialPickerKit::CredentialPickerPresentation;

namespace {

// An unset QML text property is an empty string; it becomes an absent hint field, which restricts
// nothing.
std::optional<std::string> optionalText(const QString& text)
{
    return text.isEmpty() ? std::nullopt : std::optional(text.toStdString());
}

/// Runs every vault question under the source's stop request, so that a cancelled load
/// stops the helper it waits for.
class StoppableRunner final : public CommandKit::CommandRunning {
public:
    explicit StoppableRunner(std::stop_token stop) : m_stop(std::move(stop)) {}

    using CommandRunning::run;
    CommandKit::CommandResult run(const std::string& executable, const std::vector<std::string>& arguments,
                                  std::optional<double> timeout, std::stop_token stop) override
    {
        // A default-constructed token reports stop_possible() as false, so the source's own token
        // takes its place. A caller's stoppable token wins, and that run then does not watch the
        // source's token.
        return m_runner.run(executable, arguments, timeout, stop.stop_possible() ? std::move(stop) : m_stop);
    }

private:
    std::stop_token m_stop;
    CommandKit::ProcessCommandRunner m_runner;
};

}  // namespace

// The declaration order matters. The runner takes its token from the stop source, the client is
// given the runner, and the model refers to the client. Destruction runs in reverse, so each goes
// before what it uses.
struct CredentialPickerSource::Loads {
    std::stop_source stop;
    StoppableRunner runner{stop.get_token()};
    std::unique_ptr<VessraClientKit::VessraCLIClient> client;
    std::unique_ptr<CredentialPickerModel> model;
    // One load at a time, as the model expects.
    std::mutex loading;
    // The source while it lives; changes reach it only through this, under the lock.
    std::mutex ownerLock;
    // Null once the source is gone. build() sets it before the handler is installed or a thread
    // started, so that one write needs no lock.
    CredentialPickerSource* owner = nullptr;
};

CredentialPickerSource::CredentialPickerSource(QObject* parent)
    : QObject(parent), m_selection([this](const std::string& id) { Q_EMIT selected(QString::fromStdString(id)); })
{
}

CredentialPickerSource::~CredentialPickerSource()
{
    // Nothing was built, so no load thread exists and there is no handler to cut off.
    if (!m_loads) {
        return;
    }
    // The stop also reaches loads still waiting for the `loading` mutex: they test it once they
    // get their turn and end without asking the vault.
    m_loads->stop.request_stop();
    // Waits for a handler that is just posting to this object. The guard is released at the end of
    // the body, before m_loads drops its reference, so the mutex still exists then.
    const std::lock_guard lock(m_loads->ownerLock);
    m_loads->owner = nullptr;
}

void CredentialPickerSource::componentComplete()
{
    // QML calls this after the initial property values are set, so the model is built from them.
    build();
}

void CredentialPickerSource::build()
{
    // m_model doubles as the "already built" flag. Inputs changed after the first build do not
    // reach the model.
    if (m_model) {
        return;
    }
    m_loads = std::make_shared<Loads>();
    m_loads->owner = this;
    // No path: the client finds the helper itself, VESSRA_CLI_PATH first.
    m_loads->client = std::make_unique<VessraClientKit::VessraCLIClient>(std::nullopt, m_loads->runner,
                                                                         PlatformKit::currentEnvironment());
    CredentialPickerKit::CredentialHint hint;
    hint.kind = optionalText(m_hintKind);
    hint.host = optionalText(m_hintHost);
    // The purpose stays a plain string; an empty one is simply left out of the new-card link.
    hint.purpose = m_purpose.toStdString();
    m_loads->model = std::make_unique<CredentialPickerModel>(
        m_agentID.toStdString(), m_initialSelectedID.toStdString(), std::move(hint), *m_loads->client);
    m_model = m_loads->model.get();
    // Plain pointer: the model belongs to `loads`, which outlives every call of the handler.
    Loads* loads = m_loads.get();
    m_model->setChangeHandler([loads](CredentialPickerModel::Property property) {
        // Under the lock the source cannot go; a change posted to it is dropped if it
        // goes before the change is delivered.
        std::unique_lock lock(loads->ownerLock);
        CredentialPickerSource* owner = loads->owner;
        if (owner == nullptr) {
            return;
        }
        if (QThread::currentThread() != owner->thread()) {
            QMetaObject::invokeMethod(owner, [owner, property] { owner->apply(property); }, Qt::QueuedConnection);
            return;
        }
        // On the source's own thread nothing can destroy it meanwhile, and what the view
        // does in answer may change the model again.
        lock.unlock();
        owner->apply(property);
    });
    // The model is still idle here, so this first presentation is the loading block.
    m_presentation = CredentialPickerPresentation::of(*m_model);
    Q_EMIT presentationChanged();
}

void CredentialPickerSource::apply(CredentialPickerModel::Property property)
{
    // Reads the model as it is now, not as it was when the change was posted. If a load finishes
    // before a queued "loading" change is delivered, that change already shows the cards.
    m_presentation = CredentialPickerPresentation::of(*m_model);
    Q_EMIT presentationChanged();
    if (property == CredentialPickerModel::Property::selectedID) {
        m_selection.changed(m_model->selectedID());
    }
}

void CredentialPickerSource::appeared()
{
    build();
    // The starting value must be recorded before the load and before any choice, because changed()
    // ignores everything until then. Starting at "a", a later write of "b" emits selected("b").
    m_selection.appeared(m_model->selectedID());
    load();
}

void CredentialPickerSource::load()
{
    build();
    // A thread of its own, not a pool that would have to be waited for when the source goes.
    std::thread([loads = m_loads] {
        // Several calls of load() queue up here and run one after another. The captured pointer is
        // released after this guard, so the mutex outlives its own unlocking even when this thread
        // holds the last reference.
        const std::lock_guard lock(loads->loading);
        if (!loads->stop.stop_requested()) {
            loads->model->load();
        }
    }).detach();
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
    // Reached only by a value outside the enumerators, since each of them returns above.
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
    // Empty also when no loaded card has the chosen id; hasStatusRow() tells that apart from a
    // card with an empty provider id.
    return m_presentation.statusRow ? QString::fromStdString(m_presentation.statusRow->providerID) : QString();
}

QString CredentialPickerSource::newCredentialURL() const
{
    return QString::fromStdString(m_presentation.newCredentialURL.value_or(std::string()));
}

QString CredentialPickerSource::selectedID() const
{
    // Before the build this is the input as given; afterwards it is the model's value, which
    // started out trimmed.
    return m_model ? QString::fromStdString(m_model->selectedID()) : m_initialSelectedID;
}

void CredentialPickerSource::setSelectedID(const QString& id)
{
    // Building first gives the write a model to land in. On the object's own thread the handler
    // runs inside the setter, so the presentation is already up to date on return.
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
    // Only the ready state carries a total, so this drops to 0 while a reload runs or after one
    // fails.
    return m_model ? m_model->state().total : 0;
}

QString CredentialPickerSource::storedLanguageText(const QString& key, const QString& bundlePath)
{
    std::optional<LocalizationKit::Bundle> bundle;
    // Without a path the optional stays empty and the application's own bundle is used below.
    if (!bundlePath.isEmpty()) {
        bundle = LocalizationKit::Bundle::open(bundlePath.toStdString());
    }
    const PlatformKit::UserDefaults defaults(PlatformKit::UserDefaults::standardDomain);
    return QString::fromStdString(LocalizationKit::CLILocalization::string(
        key.toStdString(), LocalizationKit::CLILocalization::languageDefaultsKey, defaults,
        bundle ? *bundle : LocalizationKit::ResourceBundle::localization()));
}
