#pragma once

#include "DorvaleCore/AutoUpdateAppPolicy.h"
#include "DorvaleCore/VarnLibraryApp.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace DorvaleCore {

/// A setting of another application could not be changed.
class AutoUpdatePolicyError : public std::runtime_error {
public:
    enum class Kind {
        invalidBundleID,  ///< not one safe file name
        writeFailed,      ///< the domain could not be read back or written
    };
    AutoUpdatePolicyError(Kind kind, const std::string& message) : std::runtime_error(message), m_kind(kind) {}
    [[nodiscard]] Kind kind() const noexcept { return m_kind; }

private:
    Kind m_kind;
};

/// Reads and changes the update-framework settings that each fleet application keeps in
/// its own preference domain (<folder>/<bundle id>.plist).
class AutoUpdatePolicyService final {
public:
    static constexpr const char* checksKey = "FXEnableAutomaticChecks";
    static constexpr const char* intervalKey = "FXUpdateCheckInterval";
    static constexpr std::int64_t minimumHours = 1;
    static constexpr std::int64_t maximumHours = 336;
    static constexpr std::int64_t defaultHours = 24;

    /// `preferencesFolder`: where the domains lie; ~/Library/Preferences when absent.
    explicit AutoUpdatePolicyService(std::optional<std::string> preferencesFolder = std::nullopt);
    AutoUpdatePolicyService(const AutoUpdatePolicyService&) = delete;
    AutoUpdatePolicyService& operator=(const AutoUpdatePolicyService&) = delete;

    /// One policy per installed application with a bundle id, in file-browser order of
    /// the display names (stable). An unreadable domain reads as the defaults. An installed
    /// application whose bundle id is not one safe file name gets no policy and one
    /// warning line naming it on standard error.
    [[nodiscard]] std::vector<AutoUpdateAppPolicy> snapshot(const std::vector<VarnLibraryApp>& apps) const;

    /// Throw AutoUpdatePolicyError; every other key of the domain keeps its value and type.
    void setAutomaticChecks(const std::string& bundleID, bool enabled) const;
    /// Clamped to 1…336 hours, stored in seconds.
    void setCheckIntervalHours(const std::string& bundleID, std::int64_t hours) const;
    /// Every listed application with a bundle id, installed or not; tries them all, then
    /// throws one AutoUpdatePolicyError naming each that failed.
    void setAll(const std::vector<VarnLibraryApp>& apps, bool enabled) const;

private:
    void write(const std::string& bundleID, const char* key, const nlohmann::json& value) const;

    std::optional<std::string> m_folder;
};

}  // namespace DorvaleCore
