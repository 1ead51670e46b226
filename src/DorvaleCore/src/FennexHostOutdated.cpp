/*
 * Finds installed applications with the owned bundle prefix for which a feed offers a newer build.
 * scan settles pending changes, lets hints read the property lists in the folder, fetches the
 * feeds in one batch and passes each answer to evaluate, which yields a finding or nothing.
 * Answers are matched to hints by position, so the list of URLs must keep the order of the hints.
 * A bundle or feed that cannot be read or used is dropped without a message, so an empty result
 * does not prove that everything is current.
 */
#include "DorvaleCore/FennexHostOutdated.h"

#include "DorvaleCore/FennexReleaseBinding.h"

#include "AppScanKit/AppScan.h"
#include "InteropKit/FennexCDNFeed.h"
#include "MarketingVersionKit/BuildNumber.h"
#include "MarketingVersionKit/FennexAppcast.h"
#include "PlatformKit/FileSystem.h"
#include "PlatformKit/JsonDecoder.h"
#include "PlatformKit/Text.h"
#include "PlatformKit/URLError.h"
#include "PlatformKit/Unicode.h"
#include "VarnCoreKit/PendingChanges.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

using namespace DorvaleCore;

namespace {

// Unicode scalar values after NFC; UTF-8 byte order is scalar order.
bool plainTextBefore(const std::string& a, const std::string& b)
{
    // Precomposing makes the two encodings of an accented letter sort alike. Case is not folded:
    // "Zed.app" comes before "alpha.app", as 'Z' is 0x5A and 'a' is 0x61.
    return PlatformKit::precomposed(a) < PlatformKit::precomposed(b);
}

// Zips are taken from the feed on trust of the transport alone when no key is declared,
// so only what may carry a secret may carry a zip.
bool isLoadableEnclosure(const std::string& url)
{
    // loadableURL refuses by throwing, so its result is not needed here.
    try {
        (void)PlatformKit::URLSession::loadableURL(url);
        return true;
    } catch (const PlatformKit::URLError&) {
        return false;
    }
}

}  // namespace

// The signature, length, scanned mark and scanned key are not written, so a finding that passes
// through JSON comes back from fromJson without them.
PlatformKit::JsonValue FennexHostOutdated::Finding::toJson() const
{
    PlatformKit::JsonValue json = PlatformKit::JsonValue::object();
    json["name"] = name;
    json["bundleID"] = bundleID;
    json["appPath"] = appPath;
    json["installedBuild"] = installedBuild;
    json["publishedBuild"] = publishedBuild;
    json["publishedShort"] = publishedShort;
    json["enclosureURL"] = enclosureURL;
    return json;
}

FennexHostOutdated::Finding FennexHostOutdated::Finding::fromJson(const nlohmann::json& json)
{
    const PlatformKit::JsonDecoder decoder(json);
    decoder.requireObject();
    return Finding{
        .name = decoder.requiredString("name"),
        .bundleID = decoder.requiredString("bundleID"),
        .appPath = decoder.requiredString("appPath"),
        .installedBuild = decoder.requiredString("installedBuild"),
        .publishedBuild = decoder.requiredString("publishedBuild"),
        .publishedShort = decoder.requiredString("publishedShort"),
        .enclosureURL = decoder.requiredString("enclosureURL"),
    };
}

std::vector<FennexHostOutdated::Hint> FennexHostOutdated::hints(const std::string& applicationsFolder,
                                                               std::string_view ownedPrefix)
{
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(applicationsFolder, error), end; !error && entry != end;
         entry.increment(error)) {
        names.push_back(entry->path().filename().string());
    }
    // A listing that fails part-way is given up whole, not used with the names read so far.
    if (error) {
        return {};
    }
    std::sort(names.begin(), names.end(), plainTextBefore);

    std::vector<Hint> found;
    for (const std::string& name : names) {
        if (!name.ends_with(".app")) {
            continue;
        }
        const std::string appPath = PlatformKit::appendingPathComponent(applicationsFolder, name);
        const auto info = AppScanKit::AppScan::infoPlist(appPath + "/Contents/Info.plist");
        if (!info) {
            continue;
        }
        // Only the boolean true marks an iPhone application; another value under this key does not
        // exclude the bundle.
        if (const auto iPhone = info->find("LSRequiresIPhoneOS"); iPhone != info->end() && *iPhone == true) {
            continue;
        }
        const PlatformKit::JsonDecoder fields(*info);
        const std::string bundleID = fields.lenientString("CFBundleIdentifier").value_or("");
        if (!bundleID.starts_with(ownedPrefix)) {
            continue;
        }
        // A feed address of nothing but white space counts as none and gets the default feed for
        // the bundle ID.
        std::string feedURL = PlatformKit::trimWhitespaceAndNewlines(fields.lenientString("FXFeedURL").value_or(""));
        if (feedURL.empty()) {
            feedURL = InteropKit::FennexCDNFeed::feedURL(bundleID, InteropKit::FennexCDNFeed::defaultBaseURL);
        }
        // Taken from the same property list as the bundle ID, so build and key belong to one
        // reading of the bundle.
        const FennexReleaseBinding::BundleFacts facts = FennexReleaseBinding::factsOf(*info);
        found.push_back(Hint{name, bundleID, appPath, facts.build, std::move(feedURL), facts.publicKey});
    }
    return found;
}

// Yields a finding only if the status is from 200 to 299, the newest release has a zip address
// that may be loaded, and its build is newer than the installed one. The status comes first, so
// the body of a 404 is never parsed as a feed.
std::optional<FennexHostOutdated::Finding>
FennexHostOutdated::evaluate(const Hint& hint, std::string_view appcast,
                             const std::optional<PlatformKit::HTTPURLResponse>& response)
{
    if (!response || response->statusCode < 200 || response->statusCode > 299) {
        return std::nullopt;
    }
    const auto release = MarketingVersionKit::FennexAppcast::newest(appcast);
    if (!release || !release->enclosureURL || release->enclosureURL->empty() ||
        !isLoadableEnclosure(*release->enclosureURL) || !publishedIsNewer(release->build, hint.installedBuild)) {
        return std::nullopt;
    }
    // The key read at scan time goes along so that the update can still be checked against it if
    // the application is gone by the time it is applied.
    return Finding{.name = hint.name,
                   .bundleID = hint.bundleID,
                   .appPath = hint.appPath,
                   .installedBuild = hint.installedBuild,
                   .publishedBuild = release->build,
                   .publishedShort = release->shortVersion,
                   .enclosureURL = *release->enclosureURL,
                   .edSignature = release->edSignature,
                   .enclosureLength = release->enclosureLength,
                   .scanned = true,
                   .scannedPublicKey = hint.publicKey};
}

bool FennexHostOutdated::publishedIsNewer(std::string_view published, std::string_view installed)
{
    return MarketingVersionKit::BuildNumber::isNewer(published, installed);
}

std::vector<FennexHostOutdated::Finding>
FennexHostOutdated::scan(const std::string& applicationsFolder, const NativeFennexReceive::AppcastFetching& fetcher,
                         const std::string& supportFolder,
                         std::vector<PlatformKit::FileError::Refusal>* refusedFolders)
{
    // Settled before the folder is read, so the installed builds in the hints are those present
    // afterwards.
    VarnCoreKit::PendingChanges::settle(supportFolder, nullptr, VarnCoreKit::PendingChanges::Reach::everywhere,
                                        refusedFolders);
    const std::vector<Hint> candidates = hints(applicationsFolder, ownedBundlePrefix);
    if (candidates.empty()) {
        return {};
    }
    std::vector<std::string> urls;
    urls.reserve(candidates.size());
    for (const Hint& hint : candidates) {
        urls.push_back(hint.feedURL);
    }
    std::vector<PlatformKit::DataResult> answers;
    try {
        answers = fetcher.dataAll(urls);
    } catch (const std::exception&) {
        return {};  // a feed lookup never fails a listing
    }
    std::vector<Finding> findings;
    // Bounded by both lists, so a fetcher that returns fewer answers leaves the last hints without
    // a finding.
    for (std::size_t i = 0; i < candidates.size() && i < answers.size(); ++i) {
        if (!answers[i].response) {
            continue;  // not a URL, or a transport failure: dropped without a message
        }
        if (auto finding = evaluate(candidates[i], answers[i].response->body, answers[i].response->response)) {
            findings.push_back(std::move(*finding));
        }
    }
    std::stable_sort(findings.begin(), findings.end(),
                     [](const Finding& a, const Finding& b) { return plainTextBefore(a.name, b.name); });
    return findings;
}
