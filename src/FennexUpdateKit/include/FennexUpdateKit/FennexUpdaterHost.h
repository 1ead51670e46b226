#pragma once

#include "FennexUpdateKit/FennexUpdater.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace FennexUpdateKit {

/// The one owner of the updater: starts it at most once, and only when the bundle names
/// a feed; a start without a feed is recorded and may be tried again. Main thread only.
class FennexUpdaterHost final {
public:
    enum class StartStatus { notStarted, missingFeedURL, started };

    /// Reads the bundle's FXFeedURL afresh on each start.
    using FeedReader = std::function<std::optional<std::string>()>;
    /// Makes the updater for a feed.
    using UpdaterFactory = std::function<std::unique_ptr<FennexUpdater>(const std::string& feedURL)>;

    FennexUpdaterHost(FeedReader feed, UpdaterFactory factory);
    FennexUpdaterHost(const FennexUpdaterHost&) = delete;
    FennexUpdaterHost& operator=(const FennexUpdaterHost&) = delete;

    /// Returns at once once started; without a feed records missingFeedURL.
    void start();
    [[nodiscard]] bool didStart() const { return m_didStart; }
    [[nodiscard]] StartStatus lastStartStatus() const { return m_status; }
    /// Absent means there is no update channel.
    [[nodiscard]] FennexUpdater* updater() const { return m_updater.get(); }

    /// The user's check: the outcome for the dialog; absent without an updater.
    [[nodiscard]] std::optional<FennexUpdater::CheckOutcome> checkForUpdates(std::stop_token stop = {}) const;

private:
    FeedReader m_feed;
    UpdaterFactory m_factory;
    std::unique_ptr<FennexUpdater> m_updater;
    bool m_didStart = false;
    StartStatus m_status = StartStatus::notStarted;
};

/// The automatic-check switch of the host's updater, with a safe default without one.
class UpdateSettings final {
public:
    explicit UpdateSettings(const FennexUpdaterHost& host) : m_host(host) {}
    /// The updater's flag; true when there is no updater.
    [[nodiscard]] bool automaticallyChecks() const;
    /// Does nothing without an updater.
    void setAutomaticallyChecks(bool enabled) const;

private:
    const FennexUpdaterHost& m_host;
};

}  // namespace FennexUpdateKit
