/*
 * Stores a customer's inquiry as feedback and can then ask the support desk for a consultation
 * room. Each submit path checks its text and settles the slug, then adds the record before any
 * tool, plugin or application is tried, so a consultation that yields nothing still leaves the
 * feedback stored. The room comes from the support tool's printed output or from a plugin's reply.
 * A missing tool, a non-zero exit code or a desk application that is not found shows up as an
 * absent room or a false flag, not as an error.
 */
#include "DorvaleCore/SupportInquiryService.h"

#include "DorvaleCore/DorvalePaths.h"
#include "DorvaleCore/SupportInquiryError.h"

#include "AppScanKit/AppScan.h"

#include "CommandKit/CommandKitSync.h"

#include "InteropKit/HostPlatform.h"

#include "LocalizationKit/CLILocalization.h"

#include "PlatformKit/ApplicationBundles.h"
#include "PlatformKit/CharacterClasses.h"
#include "PlatformKit/FileSystem.h"
#include "PlatformKit/HostToolFolders.h"
#include "PlatformKit/JsonDecoder.h"
#include "PlatformKit/Text.h"
#include "PlatformKit/Unicode.h"

using namespace DorvaleCore;
using LocalizationKit::CLILocalization::format;

namespace {

std::string lowerCaseID(const CustomerFeedback& record)
{
    return PlatformKit::asciiLowercased(record.id);
}

// Text of nothing but whitespace counts as empty. All three submit paths rely on this check
// running before the record is added.
std::string trimmedTextOrThrow(std::string_view text)
{
    std::string trimmed = PlatformKit::trimWhitespaceAndNewlines(text);
    if (trimmed.empty()) {
        throw SupportInquiryError::emptyText();
    }
    return trimmed;
}

}  // namespace

PlatformKit::JsonValue SupportInquiryService::Result::toJson() const
{
    PlatformKit::JsonValue json = PlatformKit::JsonValue::object();
    json["feedbackID"] = feedbackID;
    json["slug"] = slug;
    // The key is left out when there is no room, but an empty room ID, which roomID can return, is
    // still written.
    if (consultRoomID) {
        json["consultRoomID"] = *consultRoomID;
    }
    json["supportDeskOpened"] = supportDeskOpened;
    return json;
}

SupportInquiryService::Result SupportInquiryService::Result::fromJson(const nlohmann::json& json)
{
    const PlatformKit::JsonDecoder decoder(json);
    return Result{decoder.requiredString("feedbackID"), decoder.requiredString("slug"),
                  decoder.optionalString("consultRoomID"), decoder.requiredBool("supportDeskOpened")};
}

std::string SupportInquiryService::defaultSupportToolPath()
{
    return InteropKit::HostPlatform::cliBinPath("helvik");
}

std::string SupportInquiryService::resolvedSupportToolPath(const PlatformKit::EnvironmentMap& environment)
{
    return PlatformKit::HostToolFolders::overridingTool(environment, supportToolVariable)
        .value_or(defaultSupportToolPath());
}

SupportInquiryService::SupportInquiryService(FeedbackStore feedback, PluginKit::PluginRegistry& pluginRegistry,
                                             PlatformKit::Workspace& workspace)
    : SupportInquiryService(std::move(feedback), pluginRegistry, workspace, Host{})
{
}

SupportInquiryService::SupportInquiryService(FeedbackStore feedback, PluginKit::PluginRegistry& pluginRegistry,
                                             PlatformKit::Workspace& workspace, Host host)
    : m_feedback(std::move(feedback))
    , m_pluginRegistry(pluginRegistry)
    , m_workspace(workspace)
    , m_host(std::move(host))
{
}

// Builds a slug that ends in the product ID, so products of the same name still get different
// slugs. With ID 7, "Foo Bar!" becomes "foo-bar!", then "foo-bar", then "foo-bar-7".
std::string SupportInquiryService::productSlug(std::int64_t productId, std::string_view name)
{
    std::string hyphenated = PlatformKit::lowercased(name);
    // Going byte by byte does not damage UTF-8 text, since a space byte does not occur inside a
    // multi-byte character.
    for (char& c : hyphenated) {
        if (c == ' ') {
            c = '-';
        }
    }
    std::string kept = PlatformKit::keepingCodePoints(hyphenated, [](char32_t codePoint) {
        return codePoint == U'-' || codePoint == U'_' || PlatformKit::isLetterMarkOrNumberCategory(codePoint);
    });
    const std::size_t first = kept.find_first_not_of("-_");
    // Nothing was left, or only hyphens and underscores: "!!!" with ID 7 gives "product-7".
    if (first == std::string::npos) {
        return "product-" + std::to_string(productId);
    }
    // At least one other character is present here, so find_last_not_of cannot return npos.
    // "_foo-" has its first at 1 and its last at 3, hence length 3 and "foo".
    kept = kept.substr(first, kept.find_last_not_of("-_") - first + 1);
    return kept + "-" + std::to_string(productId);
}

// Takes the first word after the marker, on the first line that begins with it: "  r42 ready"
// after the marker gives "r42". Without such a line the result is absent, while a marker followed
// by nothing or only spaces gives an empty string.
std::optional<std::string> SupportInquiryService::roomID(std::string_view output)
{
    std::size_t start = 0;
    while (start <= output.size()) {
        // find gives npos on a last line without a line feed; clamped to the size, end + 1 then
        // passes the size and ends the loop.
        const std::size_t end = std::min(output.find('\n', start), output.size());
        const std::string_view line = output.substr(start, end - start);
        if (line.starts_with(roomMarker)) {
            std::string_view rest = line.substr(roomMarker.size());
            const std::size_t wordStart = rest.find_first_not_of(' ');
            if (wordStart == std::string_view::npos) {
                return std::string();
            }
            rest = rest.substr(wordStart);
            return std::string(rest.substr(0, rest.find(' ')));
        }
        start = end + 1;
    }
    return std::nullopt;
}

// The text is checked before the slug, so when both are blank the caller gets emptyText. This
// overload does not open the desk application and reports false for it.
SupportInquiryService::Result SupportInquiryService::submit(std::string_view slug, std::string_view text,
                                                            std::string_view source, bool openConsult) const
{
    const std::string trimmedText = trimmedTextOrThrow(text);
    const std::string trimmedSlug = PlatformKit::trimWhitespaceAndNewlines(slug);
    if (trimmedSlug.empty()) {
        throw SupportInquiryError::emptySlug();
    }
    const CustomerFeedback record = m_feedback.add(trimmedSlug, trimmedText, source);
    std::optional<std::string> room;
    if (openConsult) {
        room = runSupportDeskConsult(format("SupportInquiryService.title", {trimmedSlug}), trimmedSlug);
    }
    return Result{lowerCaseID(record), trimmedSlug, std::move(room), false};
}

// Shared by both product paths, so they store the same header, blank line and trimmed text under
// the same slug.
SupportInquiryService::Stored SupportInquiryService::storeProductInquiry(std::int64_t productId,
                                                                         std::string_view productName,
                                                                         std::string_view text,
                                                                         std::string_view source) const
{
    const std::string trimmedText = trimmedTextOrThrow(text);
    std::string slug = productSlug(productId, productName);
    const std::string header =
        format("SupportInquiryService.string", {std::string(productName), std::to_string(productId)});
    CustomerFeedback record = m_feedback.add(slug, header + "\n\n" + trimmedText, source);
    return Stored{std::move(record), std::move(slug)};
}

SupportInquiryService::Result SupportInquiryService::submit(std::int64_t productId, std::string_view productName,
                                                            std::string_view text, std::string_view source,
                                                            bool openConsult, bool openDeskApp) const
{
    const Stored stored = storeProductInquiry(productId, productName, text, source);
    std::optional<std::string> room;
    if (openConsult) {
        room = runSupportDeskConsult(format("SupportInquiryService.title", {std::string(productName)}), stored.slug);
    }
    // The && keeps openSupportDesk from running unless it was asked for, so false means either not
    // asked or not opened.
    const bool opened = openDeskApp && openSupportDesk();
    return Result{lowerCaseID(stored.record), stored.slug, std::move(room), opened};
}

SupportInquiryService::Result SupportInquiryService::submitViaPlugin(std::int64_t productId,
                                                                     std::string_view productName,
                                                                     std::string_view text,
                                                                     std::string_view source) const
{
    const Stored stored = storeProductInquiry(productId, productName, text, source);
    const std::vector<std::string> arguments = {
        "title=" + format("SupportInquiryService.title", {std::string(productName)}),
        "productSlug=" + stored.slug,
        "bots=" + std::string(bots),
    };
    // The inquiry is already stored at this point, so an exception from the plugin leaves the
    // record behind without a Result.
    const PluginKit::PluginValueMap reply = m_pluginRegistry.execute(
        std::string(consultAction), arguments, PluginKit::PluginExecutionContext::current());
    std::optional<std::string> room;
    if (const auto found = reply.find("roomId"); found != reply.end() && found->second.is_string()) {
        room = found->second.get<std::string>();
    }
    return Result{lowerCaseID(stored.record), stored.slug, std::move(room), false};
}

// A tool that is not executable, a non-zero exit code and output without a marker line all come
// back as the same absent value.
std::optional<std::string> SupportInquiryService::runSupportDeskConsult(const std::string& title,
                                                                        const std::string& slug) const
{
    if (!PlatformKit::isExecutableFile(m_host.supportToolPath)) {
        return std::nullopt;
    }
    const CommandKit::CommandResult result = CommandKit::CommandKitSync::run(
        m_host.supportToolPath,
        {"consult", "open", "--title", title, "--product", slug, "--bots", std::string(bots)}, consultTimeout);
    if (result.exitCode != 0) {
        return std::nullopt;
    }
    return roomID(result.stdout);
}

bool SupportInquiryService::openSupportDesk() const
{
    // An empty root list means the standard install search roots, not a search of nothing.
    const std::vector<std::string> roots =
        m_host.applicationRoots.empty() ? AppScanKit::AppScan::installSearchRoots() : m_host.applicationRoots;
    const std::optional<std::string> bundle =
        PlatformKit::applicationBundleWithIdentifier(DorvalePaths::helvikBundleID, roots);
    if (!bundle) {
        return false;
    }
    // Only WorkspaceError becomes false; other exceptions pass on to the caller, with the feedback
    // already stored.
    try {
        m_workspace.open(*bundle, openerTimeout);
        return true;
    } catch (const PlatformKit::WorkspaceError&) {
        return false;
    }
}
