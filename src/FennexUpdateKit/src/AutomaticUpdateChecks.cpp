/*
 * Runs the automatic checks on a worker of their own: the first as soon as it starts, then one
 * after each interval, until a stop is requested. Reports are made on that worker.
 */
#include "FennexUpdateKit/AutomaticUpdateChecks.h"

#include "PlatformKit/Sleep.h"

using namespace FennexUpdateKit;

AutomaticUpdateChecks::AutomaticUpdateChecks(const FennexUpdater& updater, Report report)
    : m_updater(updater), m_report(std::move(report)), m_worker([this](std::stop_token stop) { run(stop); })
{
}

AutomaticUpdateChecks::~AutomaticUpdateChecks() = default;

void AutomaticUpdateChecks::run(std::stop_token stop)
{
    while (!stop.stop_requested()) {
        try {
            // The switch is read again each round, so turning it off skips checks but keeps the
            // worker, and turning it on counts from the next round.
            if (m_updater.automaticallyChecks()) {
                const FennexUpdater::CheckOutcome outcome = m_updater.checkForUpdates(stop);
                if (!stop.stop_requested() && m_report) {
                    m_report(outcome);
                }
            }
        } catch (...) {
            // A failing check or report must not end the worker with an exception.
        }
        if (!PlatformKit::interruptibleSleep(std::chrono::duration<double>(m_updater.updateCheckInterval()), stop)) {
            return;
        }
    }
}
