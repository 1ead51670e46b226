#pragma once

#include "DorvaleCore/FeedbackStore.h"

#include "PluginKit/PluginRegistry.h"

#include "PlatformKit/Environment.h"
#include "PlatformKit/Json.h"
#include "PlatformKit/Workspace.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace DorvaleCore {

/// Files a buyer's support inquiry: first the record in the shared feedback folder (the
/// durable result), then, when asked, best-effort extras that never turn into errors: a
/// consult room opened by the customer-support tool Helvik through its command line, and
/// the Helvik application opened on the desktop. Keeps no state; any thread.
///
/// Errors: SupportInquiryError (nothing written, nothing started), FeedbackStoreError and
/// PlatformKit::FileError from the store (nothing started), and in the plug-in form the
/// registry's PluginKit::PluginError after the record is stored.
class SupportInquiryService final {
public:
    /// What one filing gave.
    struct Result {
        std::string feedbackID{};  ///< the record's id, lower-case: its file name without ".json"
        std::string slug{};
        std::optional<std::string> consultRoomID{};
        bool supportDeskOpened = false;

        /// "consultRoomID" only when present.
        [[nodiscard]] PlatformKit::JsonValue toJson() const;
        /// "consultRoomID" may be missing or null; the rest required. Throws PlatformKit::JsonDecodeError.
        [[nodiscard]] static Result fromJson(const nlohmann::json& json);

        bool operator==(const Result&) const = default;
    };

    /// Where the outside pieces are; tests point them at fakes.
    struct Host {
        /// The support tool's command (no other place is searched).
        std::string supportToolPath = resolvedSupportToolPath(PlatformKit::currentEnvironment());
        /// The folders searched for the Helvik application; empty: /Applications, ~/Applications.
        std::vector<std::string> applicationRoots{};
    };

    static constexpr double consultTimeout = 15;
    static constexpr double openerTimeout = 30;
    static constexpr std::string_view roomMarker = "ok consult room=";
    static constexpr std::string_view consultAction = "consult.open";
    static constexpr std::string_view bots = "claude,codex";

    /// The variable that names another copy of the support tool.
    static constexpr std::string_view supportToolVariable = "HELVIK_CLI_PATH";

    /// /opt/homebrew/bin/helvik
    [[nodiscard]] static std::string defaultSupportToolPath();
    /// HELVIK_CLI_PATH of `environment` when it names an executable file, else
    /// defaultSupportToolPath().
    [[nodiscard]] static std::string resolvedSupportToolPath(const PlatformKit::EnvironmentMap& environment);

    /// The registry and the workspace must outlive the service. The default host: the
    /// tool that resolvedSupportToolPath() finds in the program's environment, the usual
    /// application folders.
    SupportInquiryService(FeedbackStore feedback, PluginKit::PluginRegistry& pluginRegistry,
                          PlatformKit::Workspace& workspace);
    SupportInquiryService(FeedbackStore feedback, PluginKit::PluginRegistry& pluginRegistry,
                          PlatformKit::Workspace& workspace, Host host);

    [[nodiscard]] const FeedbackStore& feedback() const { return m_feedback; }
    [[nodiscard]] PluginKit::PluginRegistry& pluginRegistry() const { return m_pluginRegistry; }

    /// Slug form: the trimmed text (emptyText first), the trimmed slug (emptySlug), the
    /// record; with `openConsult` a consult room titled after the slug.
    Result submit(std::string_view slug, std::string_view text, std::string_view source, bool openConsult) const;
    /// Product form: the record under the product's slug, its text prefixed by a header line
    /// naming the product; then optionally the consult room and the Helvik application.
    Result submit(std::int64_t productId, std::string_view productName, std::string_view text,
                  std::string_view source, bool openConsult, bool openDeskApp) const;
    /// The product form's record, then the "consult.open" action through the registry
    /// with "title=…", "productSlug=…" and "bots=…" arguments; the room is the reply's
    /// "roomId" when it is text.
    Result submitViaPlugin(std::int64_t productId, std::string_view productName, std::string_view text,
                           std::string_view source) const;

    /// The name lower-cased, blanks as "-", only letters, marks, digits, "_" and "-" kept,
    /// "-" and "_" trimmed at both ends, then "-<id>"; "product-<id>" when nothing is left.
    [[nodiscard]] static std::string productSlug(std::int64_t productId, std::string_view name);

    /// The room id of the support tool's output: the first word after the marker on the
    /// first line that begins with it (empty when nothing follows); absent without one.
    [[nodiscard]] static std::optional<std::string> roomID(std::string_view output);

private:
    struct Stored {
        CustomerFeedback record;
        std::string slug;
    };

    [[nodiscard]] Stored storeProductInquiry(std::int64_t productId, std::string_view productName,
                                             std::string_view text, std::string_view source) const;
    [[nodiscard]] std::optional<std::string> runSupportDeskConsult(const std::string& title, const std::string& slug) const;
    [[nodiscard]] bool openSupportDesk() const;

    FeedbackStore m_feedback;
    PluginKit::PluginRegistry& m_pluginRegistry;
    PlatformKit::Workspace& m_workspace;
    Host m_host;
};

}  // namespace DorvaleCore
