#pragma once

#include "VessraClientKit/VessraCredentialContext.h"

#include "PlatformKit/Dates.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace VessraClientKit {

/// Where the vault keeps a card's secret.
struct VessraCredentialLocator {
    std::string providerID{};
    std::string itemID{};
    std::string path{};

    bool operator==(const VessraCredentialLocator&) const = default;
};

/// One credential card of the vault. Cards come from the helper's card list; the
/// derived members are computed on every call from the stored fields.
struct VessraCard {
    /// The card id an application keeps to remember its choice; always trimmed of
    /// white space and line ends, however it was made.
    class Pin {
    public:
        Pin() = default;
        explicit Pin(std::string_view raw);

        [[nodiscard]] const std::string& rawValue() const { return m_rawValue; }
        [[nodiscard]] const std::string& description() const { return m_rawValue; }
        [[nodiscard]] bool isEmpty() const { return m_rawValue.empty(); }

        bool operator==(const Pin&) const = default;

    private:
        std::string m_rawValue;
    };

    struct Identity {
        std::string id{};
        std::string name{};
        std::string kind{};

        bool operator==(const Identity&) const = default;
    };

    struct Account {
        std::string account{};
        std::string host{};
        std::optional<bool> secretStored{};
        std::optional<VessraCredentialLocator> locator{};

        bool operator==(const Account&) const = default;
    };

    struct Status {
        std::optional<std::string> ownerTenantID{};
        std::optional<PlatformKit::TimePoint> archivedAt{};
        std::string managementState{};
        std::vector<std::string> tags{};

        bool operator==(const Status&) const = default;
    };

    std::string id{};
    std::string name{};
    std::string kind{};  ///< e.g. "apiToken"; consumers compare it exactly
    std::string account{};
    std::string host{};  ///< a host name or a URL, as the user typed it
    std::optional<bool> secretStored{};
    std::optional<VessraCredentialLocator> locator{};
    std::optional<std::string> ownerTenantID{};
    std::optional<PlatformKit::TimePoint> archivedAt{};
    std::string managementState{};
    std::vector<std::string> tags{};

    /// Copies the eleven values unchanged (no trimming).
    [[nodiscard]] static VessraCard fromParts(const Identity& identity, const Account& account, const Status& status);

    /// The locator's provider, "vessra-local" without a locator.
    [[nodiscard]] std::string providerID() const;
    [[nodiscard]] bool isArchived() const { return archivedAt.has_value(); }
    /// Exactly "dump" (case-sensitive, untrimmed).
    [[nodiscard]] bool isDump() const { return managementState == "dump"; }
    [[nodiscard]] bool isSelectable() const { return !isArchived() && !isDump(); }
    [[nodiscard]] Pin pin() const { return Pin(id); }

    /// The host name that `host` names: a URL's host, else the text before the first
    /// slash once any "http://" or "https://" is removed.
    [[nodiscard]] std::string inferredHost() const;
    /// name, host, inferredHost, account and the tags, non-empty ones joined by spaces.
    /// Not lower-cased: consumers lower-case both sides.
    [[nodiscard]] std::string searchBlob() const;
    /// account and inferredHost, non-empty ones joined by " · ".
    [[nodiscard]] std::string subtitle() const;

    /// The question for this card: the explicit tenant if not blank, else the owner
    /// tenant if not blank, else the fallback (untrimmed).
    [[nodiscard]] VessraCredentialContext context(const std::string& agentID,
                                                  const std::optional<std::string>& tenantID,
                                                  const std::string& fallbackTenantID) const;

    /// The selectable cards plus the pinned one (even archived or dumped, so an earlier
    /// choice stays visible), in their order.
    [[nodiscard]] static std::vector<VessraCard> selectable(const std::vector<VessraCard>& cards, const Pin& keeping);

    bool operator==(const VessraCard&) const = default;
};

}  // namespace VessraClientKit

template <>
struct std::hash<VessraClientKit::VessraCard::Pin> {
    std::size_t operator()(const VessraClientKit::VessraCard::Pin& pin) const noexcept
    {
        return std::hash<std::string>{}(pin.rawValue());
    }
};

template <>
struct std::hash<VessraClientKit::VessraCredentialLocator> {
    std::size_t operator()(const VessraClientKit::VessraCredentialLocator& locator) const noexcept;
};

template <>
struct std::hash<VessraClientKit::VessraCard> {
    std::size_t operator()(const VessraClientKit::VessraCard& card) const noexcept;
};
