/*
 * Turns the updater's blocking checks and installs into dialog state and signals for QML. start()
 * has the host make its updater through makeUpdater and then sets up the automatic checks. A
 * user's check or install first shows a busy dialog, runs on m_userWork and posts its result to
 * the GUI thread, where setDialog stores it; an automatic outcome is posted the same way but
 * passes through onAutomaticOutcome. Both workers use the host's updater without owning it, so
 * they must end before m_host is destroyed.
 */
#include "FennexUpdates.h"

#include "FennexUpdateKit/FeedURL.h"
#include "FennexUpdateKit/FennexUpdateViews.h"

#include <QMetaObject>
#include <QTimer>

using namespace Dorvale;
using FennexUpdateKit::FennexUpdater;
using FennexUpdateKit::UpdateDialog;

namespace {

QString phaseName(UpdateDialog::Phase phase)
{
    switch (phase) {
    case UpdateDialog::Phase::checking: return QStringLiteral("checking");
    case UpdateDialog::Phase::upToDate: return QStringLiteral("upToDate");
    case UpdateDialog::Phase::updateAvailable: return QStringLiteral("updateAvailable");
    case UpdateDialog::Phase::checkFailed: return QStringLiteral("checkFailed");
    case UpdateDialog::Phase::installing: return QStringLiteral("installing");
    case UpdateDialog::Phase::installed: return QStringLiteral("installed");
    case UpdateDialog::Phase::notInstalled: return QStringLiteral("notInstalled");
    }
    return {};
}

QString withLineBreaks(QString text)
{
    // The search text is two characters, a backslash and an n, so the four characters a, \, n, b
    // become three with a real line break between a and b.
    text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    return text;
}

}  // namespace

FennexUpdates::FennexUpdates(FennexUpdatesSetup setup, QObject* parent)
    : QObject(parent)
    , m_setup(std::move(setup))
    , m_standardDefaults(PlatformKit::UserDefaults::standardDomain)
    , m_loc(m_setup.textBundle, "app.language", m_standardDefaults)
    , m_host([this]() -> std::optional<std::string> {
                 // Opening the bundle on each call lets a later start() find a feed that an
                 // earlier one missed. A bundle that cannot be opened counts as having no feed.
                 const auto bundle = LocalizationKit::Bundle::open(m_setup.bundlePath);
                 return bundle ? FennexUpdateKit::FeedURL::current(*bundle) : std::nullopt;
             },
             [this](const std::string& feedURL) { return makeUpdater(feedURL); })
{
    // With a single thread, an install queued behind a check waits for it, so the two never use
    // the updater at once.
    m_userWork.setMaxThreadCount(1);
    connect(&m_loc, &AppLocalization::languageChanged, this, &FennexUpdates::languageChanged);
    connect(&m_loc, &AppLocalization::textsChanged, this, &FennexUpdates::languageChanged);
    // The dialog's words are looked up: a language change rewords it.
    connect(this, &FennexUpdates::languageChanged, this, &FennexUpdates::dialogChanged);
}

FennexUpdates::~FennexUpdates()
{
    // Both kinds of work must end in this body, because the members they use are destroyed right
    // after it. Results already posted but not yet delivered are dropped with this object.
    m_automatic.reset();
    m_userWork.waitForDone();
}

std::unique_ptr<FennexUpdater> FennexUpdates::makeUpdater(const std::string& feedURL)
{
    ++m_updatersMade;
    const auto bundle = LocalizationKit::Bundle::open(m_setup.bundlePath);
    FennexUpdater::Configuration configuration;
    configuration.feedURL = feedURL;
    configuration.bundlePath = m_setup.bundlePath;
    // If the bundle does not open, the key stays absent, and FennexUpdater::install then refuses
    // every release with noPublicKey.
    if (bundle) {
        configuration.publicEDKey = FennexUpdateKit::FeedURL::publicEDKey(*bundle);
        configuration.installedBuild = bundle->infoString("CFBundleVersion").value_or("");
        configuration.bundleIdentifier = bundle->bundleIdentifier().value_or("");
    }
    // The settings live in the application's own domain, as other applications keep theirs.
    m_updaterDefaults = std::make_unique<PlatformKit::UserDefaults>(
        configuration.bundleIdentifier.empty() ? std::string(PlatformKit::UserDefaults::standardDomain)
                                               : configuration.bundleIdentifier);
    // The updater gets the defaults, session and engine by reference. All three are declared ahead
    // of m_host, so they outlive the updater it owns.
    return std::make_unique<FennexUpdater>(std::move(configuration), *m_updaterDefaults, m_session, m_engine);
}

QString FennexUpdates::startStatus() const
{
    switch (m_host.lastStartStatus()) {
    case FennexUpdateKit::FennexUpdaterHost::StartStatus::notStarted: return QStringLiteral("notStarted");
    case FennexUpdateKit::FennexUpdaterHost::StartStatus::missingFeedURL: return QStringLiteral("missingFeedURL");
    case FennexUpdateKit::FennexUpdaterHost::StartStatus::started: return QStringLiteral("started");
    }
    return {};
}

bool FennexUpdates::automaticallyChecks() const
{
    return FennexUpdateKit::UpdateSettings(m_host).automaticallyChecks();
}

void FennexUpdates::setAutomaticallyChecks(bool enabled)
{
    // A failed store is logged and goes no further, so the signal below is still emitted and the
    // switch returns to the stored value.
    try {
        FennexUpdateKit::UpdateSettings(m_host).setAutomaticallyChecks(enabled);
    } catch (const std::exception& error) {
        qWarning("Dorvale: the automatic-check setting was not stored: %s", error.what());
    }
    // Also when nothing changed (no updater): a switch bound to it shows the value again.
    Q_EMIT automaticallyChecksChanged();
}

void FennexUpdates::start()
{
    // The state before the start decides whether to signal. A first start without a feed goes from
    // notStarted to missingFeedURL and signals, though hasChannel stays false; a second one
    // changes nothing and stays silent.
    const bool hadChannel = hasChannel();
    const auto before = m_host.lastStartStatus();
    m_host.start();
    // start() may run many times, from the launch signal, the timer and QML; testing m_automatic
    // keeps it to one worker.
    if (FennexUpdater* updater = m_host.updater(); updater != nullptr && !m_automatic) {
        QPointer<FennexUpdates> self(this);
        m_automatic = std::make_unique<FennexUpdateKit::AutomaticUpdateChecks>(
            *updater, [self](const FennexUpdater::CheckOutcome& outcome) {
                // The report is called on the automatic worker, so the outcome is copied into a
                // queued call and handled on the GUI thread.
                QMetaObject::invokeMethod(
                    self.data(), [self, outcome] {
                        if (self) {
                            self->onAutomaticOutcome(outcome);
                        }
                    },
                    Qt::QueuedConnection);
            });
    }
    if (hadChannel != hasChannel() || before != m_host.lastStartStatus()) {
        Q_EMIT channelChanged();
        Q_EMIT automaticallyChecksChanged();
    }
}

void FennexUpdates::installLaunchHook(QObject* launchSource, const char* signal)
{
    if (m_launchHookInstalled) {
        return;
    }
    m_launchHookInstalled = true;
    if (launchSource != nullptr && signal != nullptr) {
        // Queued, so start() runs from the event loop after the emitter has returned. Together
        // with the timer below it may run twice, which the host tolerates.
        connect(launchSource, signal, this, SLOT(start()), Qt::QueuedConnection);
    }
    // Also when launching finished before the hook was made.
    QTimer::singleShot(0, this, &FennexUpdates::start);
}

QString FennexUpdates::text(const QString& key, const QString& /*language*/) const
{
    return withLineBreaks(m_loc.string(key));
}

void FennexUpdates::syncFromDefaults()
{
    FennexUpdateKit::FennexUpdateViews::syncFromDefaults(m_loc.kit().manager(), m_standardDefaults);
}

QString FennexUpdates::dialogPhase() const
{
    return m_dialog ? phaseName(m_dialog->phase) : QString();
}

QString FennexUpdates::dialogMessage() const
{
    if (!m_dialog) {
        return {};
    }
    QVariantList values;
    for (const std::string& value : m_dialog->arguments) {
        values.push_back(QString::fromStdString(value));
    }
    const QString key = QString::fromStdString(m_dialog->messageKey);
    // The message is looked up anew on each read, so languageChanged, which is forwarded to
    // dialogChanged, rewords an open dialog.
    return withLineBreaks(values.isEmpty() ? m_loc.string(key) : m_loc.format(key, values));
}

QString FennexUpdates::dialogDetail() const
{
    return m_dialog ? QString::fromStdString(m_dialog->detail) : QString();
}

bool FennexUpdates::dialogOffersInstall() const
{
    return m_dialog && m_dialog->offersInstall;
}

bool FennexUpdates::dialogBusy() const
{
    // This is the gate that makes checkForUpdates ignore a second request and onAutomaticOutcome
    // drop its result.
    return m_dialog &&
           (m_dialog->phase == UpdateDialog::Phase::checking || m_dialog->phase == UpdateDialog::Phase::installing);
}

void FennexUpdates::setDialog(UpdateDialog dialog)
{
    m_dialog = std::move(dialog);
    Q_EMIT dialogChanged();
}

void FennexUpdates::checkForUpdates()
{
    FennexUpdater* updater = m_host.updater();
    if (updater == nullptr || dialogBusy()) {
        return;
    }
    // The busy phase is set before the work is queued, so a second click arriving before the
    // worker begins already returns at the test above.
    setDialog(UpdateDialog::checking());
    Q_EMIT dialogRequested();
    const bool hasKey = updater->declaresPublicKey();
    QPointer<FennexUpdates> self(this);
    // The bare updater pointer stays valid because the destructor waits for this pool. No stop
    // token is passed, here or for an install, so that wait lasts until the work finishes by
    // itself.
    m_userWork.start([self, updater, hasKey] {
        UpdateDialog dialog = UpdateDialog::afterCheck(updater->checkForUpdates(), hasKey);
        QMetaObject::invokeMethod(
            self.data(), [self, dialog = std::move(dialog)]() mutable {
                if (self) {
                    self->setDialog(std::move(dialog));
                }
            },
            Qt::QueuedConnection);
    });
}

void FennexUpdates::installRelease()
{
    FennexUpdater* updater = m_host.updater();
    if (updater == nullptr || !m_dialog || !m_dialog->offersInstall || !m_dialog->release) {
        return;
    }
    // This must be a copy: setDialog on the next line replaces m_dialog, and a reference into it
    // would no longer name the offered release.
    const MarketingVersionKit::FennexAppcast::Release release = *m_dialog->release;
    setDialog(UpdateDialog::installing(release));
    QPointer<FennexUpdates> self(this);
    m_userWork.start([self, updater, release] {
        UpdateDialog dialog = UpdateDialog::afterInstall(release, updater->install(release));
        QMetaObject::invokeMethod(
            self.data(), [self, dialog = std::move(dialog)]() mutable {
                if (self) {
                    self->setDialog(std::move(dialog));
                }
            },
            Qt::QueuedConnection);
    });
}

void FennexUpdates::onAutomaticOutcome(const FennexUpdater::CheckOutcome& outcome)
{
    // A background check speaks only when it finds a release, and never over a dialog in use.
    if (!std::holds_alternative<FennexUpdater::UpdateAvailable>(outcome) || dialogBusy() || m_host.updater() == nullptr) {
        return;
    }
    // Only checking and installing count as busy, so a finished dialog, such as one showing
    // upToDate, is replaced by the found release.
    setDialog(UpdateDialog::afterCheck(outcome, m_host.updater()->declaresPublicKey()));
    Q_EMIT dialogRequested();
}

void FennexUpdates::waitForWorkers()
{
    m_userWork.waitForDone();
}
