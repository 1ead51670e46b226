/*
 * Builds the updater on start() from the feed reader's address and the factory, then forwards
 * update checks and the automatic-check setting to it.
 */
#include "FennexUpdateKit/FennexUpdaterHost.h"

using namespace FennexUpdateKit;

FennexUpdaterHost::FennexUpdaterHost(FeedReader feed, UpdaterFactory factory)
    : m_feed(std::move(feed)), m_factory(std::move(factory))
{
}

void FennexUpdaterHost::start()
{
    if (m_status == StartStatus::started) {
        return;
    }
    // An empty reader counts as no feed. That status does not block a later start(), which asks
    // the reader again.
    const std::optional<std::string> feed = m_feed ? m_feed() : std::nullopt;
    if (!feed) {
        m_status = StartStatus::missingFeedURL;
        return;
    }
    m_didStart = true;
    m_updater = m_factory ? m_factory(*feed) : nullptr;
    m_status = StartStatus::started;
}

std::optional<FennexUpdater::CheckOutcome> FennexUpdaterHost::checkForUpdates(std::stop_token stop) const
{
    if (!m_updater) {
        return std::nullopt;
    }
    return m_updater->checkForUpdates(std::move(stop));
}

bool UpdateSettings::automaticallyChecks() const
{
    const FennexUpdater* updater = m_host.updater();
    // Reads as on while there is no updater.
    return updater == nullptr || updater->automaticallyChecks();
}

void UpdateSettings::setAutomaticallyChecks(bool enabled) const
{
    if (FennexUpdater* updater = m_host.updater()) {
        updater->setAutomaticallyChecks(enabled);
    }
}
