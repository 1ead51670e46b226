#include "Dorvale/AppModel.h"

#include "LocalizationKit/ResourceBundle.h"

#include <QMetaObject>

#include <exception>

using namespace Dorvale;

namespace {

constexpr const char* languageKey = "app.language";

/// The build tool's queue file under the model's home folder.
std::string shipQueueFile(const std::string& home)
{
    return home + "/.ordwin/ship-queue.json";
}

}  // namespace

AppModel::AppModel(AppModelSetup setup, QObject* parent)
    : QObject(parent)
    , m_setup(std::move(setup))
    , m_defaults(PlatformKit::UserDefaults::standardDomain, m_setup.home + "/Library/Preferences")
    , m_loc(std::make_unique<AppLocalization>(
          m_setup.localizationBundle ? *m_setup.localizationBundle : LocalizationKit::ResourceBundle::localization(),
          languageKey, m_defaults))
    , m_shipQueuePile(DorvaleCore::ShipQueuePeek::read(shipQueueFile(m_setup.home)))
{
    connect(m_loc.get(), &AppLocalization::languageChanged, this, &AppModel::languageChanged);
    // Texts of the same language can come from another folder too (a "system" choice).
    connect(m_loc.get(), &AppLocalization::textsChanged, this, &AppModel::languageChanged);
}

AppModel::~AppModel()
{
    m_workers.waitForDone();
}

void AppModel::setLastActionLog(const QString& line)
{
    if (line != m_lastActionLog) {
        m_lastActionLog = line;
        Q_EMIT lastActionLogChanged();
    }
}

QVariantMap AppModel::shipQueuePile() const
{
    return {
        {QStringLiteral("pending"), static_cast<qlonglong>(m_shipQueuePile.pending)},
        {QStringLiteral("running"), static_cast<qlonglong>(m_shipQueuePile.running)},
        {QStringLiteral("failed"), static_cast<qlonglong>(m_shipQueuePile.failed)},
    };
}

QString AppModel::text(const QString& key, const QString& /*language*/) const
{
    QString text = m_loc->string(key);
    text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    return text;
}

void AppModel::refresh()
{
    const std::string queueFile = shipQueueFile(m_setup.home);
    runInBackground([queueFile] { return DorvaleCore::ShipQueuePeek::read(queueFile); },
                    [this](DorvaleCore::ShipQueuePeek pile) {
                        if (pile != m_shipQueuePile) {
                            m_shipQueuePile = std::move(pile);
                            Q_EMIT shipQueuePileChanged();
                        }
                        Q_EMIT refreshed();
                    });
}

void AppModel::runBusy(const QString& message, Operation operation)
{
    if (m_isBusy) {
        return;
    }
    setBusy(true, message);
    startWorker([this, operation = std::move(operation)] {
        std::function<void()> apply;
        QString failure;
        try {
            apply = operation();
        } catch (const std::exception& error) {
            failure = QStringLiteral("✗ ") + QString::fromStdString(error.what());
        }
        post([this, apply = std::move(apply), failure] {
            if (apply) {
                try {
                    apply();
                } catch (const std::exception& error) {
                    setLastActionLog(QStringLiteral("✗ ") + QString::fromStdString(error.what()));
                }
            } else {
                setLastActionLog(failure);
            }
            setBusy(false, QString());
        });
    });
}

void AppModel::setBusy(bool busy, const QString& message)
{
    if (busy != m_isBusy) {
        m_isBusy = busy;
        Q_EMIT isBusyChanged();
    }
    if (message != m_busyMessage) {
        m_busyMessage = message;
        Q_EMIT busyMessageChanged();
    }
}

void AppModel::post(std::function<void()> step)
{
    QMetaObject::invokeMethod(this, std::move(step), Qt::QueuedConnection);
}

void AppModel::startWorker(std::function<void()> job)
{
    m_workers.start([this, job = std::move(job)] {
        try {
            job();
        } catch (const std::exception& error) {
            // Exceptions stop at the thread's entry; the user still hears of the failure.
            post([this, text = QString::fromStdString(error.what())] { setLastActionLog(QStringLiteral("✗ ") + text); });
        }
    });
}

void AppModel::waitForWorkers()
{
    m_workers.waitForDone();
}
