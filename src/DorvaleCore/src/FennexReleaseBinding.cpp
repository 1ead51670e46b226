/*
 * Ties an update to what was offered and what is installed by comparing facts from property lists:
 * build, short version and public key. read and readInstalled both load a bundle's facts through
 * factsOf, but for an unreadable plist the first gives nothing and the second throws.
 * requireOffered and requireNotOlder either return quietly or throw a DownloadError whose text
 * says why nothing is installed.
 */
#include "DorvaleCore/FennexReleaseBinding.h"

#include "AppScanKit/AppScan.h"
#include "MarketingVersionKit/BuildNumber.h"
#include "PlatformKit/JsonDecoder.h"

using namespace DorvaleCore;
using VarnCoreKit::DownloadError;

namespace {

std::string orNone(const std::string& text)
{
    return text.empty() ? "(none)" : text;
}

}  // namespace

FennexReleaseBinding::BundleFacts FennexReleaseBinding::factsOf(const nlohmann::json& info)
{
    const PlatformKit::JsonDecoder fields(info);
    BundleFacts facts{.build = fields.lenientString("CFBundleVersion").value_or(""),
                      .shortVersion = fields.lenientString("CFBundleShortVersionString").value_or("")};
    // A key that is present but not a string becomes an empty string rather than no key, so the
    // application still counts as declaring one and the signature check is not skipped.
    if (const auto key = info.find("FXPublicEDKey"); key != info.end()) {
        facts.publicKey = key->is_string() ? key->get<std::string>() : std::string();
    }
    return facts;
}

std::optional<FennexReleaseBinding::BundleFacts> FennexReleaseBinding::read(const std::string& appPath)
{
    const auto info = AppScanKit::AppScan::infoPlist(appPath + "/Contents/Info.plist");
    if (!info) {
        return std::nullopt;
    }
    return factsOf(*info);
}

VarnCoreKit::DownloadError FennexReleaseBinding::cannotJudge(const std::string& where, const std::string& why)
{
    return DownloadError("The installed copy in " + where + " cannot be judged (" + why
                             + "), so no update is put over it.",
                         DownloadError::Kind::unverifiableInstall);
}

FennexReleaseBinding::BundleFacts FennexReleaseBinding::readInstalled(const std::string& appPath,
                                                                      const std::string& where)
{
    std::optional<BundleFacts> facts = read(appPath);
    if (!facts) {
        throw cannotJudge(where, "its Info.plist cannot be read");
    }
    return std::move(*facts);
}

void FennexReleaseBinding::requireOffered(const std::optional<BundleFacts>& unpacked, const std::string& offeredBuild,
                                          const std::string& offeredShortVersion)
{
    // An empty offer sets no condition on its field, but an unreadable bundle fails both. With
    // build "42" offered and no version, a bundle of build 42 passes and one of build 41 is
    // refused.
    const bool buildMatches = unpacked && (offeredBuild.empty() || unpacked->build == offeredBuild);
    const bool versionMatches =
        unpacked && (offeredShortVersion.empty() || unpacked->shortVersion == offeredShortVersion);
    if (buildMatches && versionMatches) {
        return;
    }
    const std::string held = unpacked ? "build " + orNone(unpacked->build) + " version " + orNone(unpacked->shortVersion)
                                      : std::string("no readable application");
    std::string offered;
    if (!offeredBuild.empty()) {
        offered = "build " + offeredBuild;
    }
    if (!offeredShortVersion.empty()) {
        // The leading space is needed only after a build: "build 42 version 1.3", or "version 1.3"
        // alone.
        offered += (offered.empty() ? "version " : " version ") + offeredShortVersion;
    }
    throw DownloadError("The signed zip holds " + held + ", not the offered " + offered + "; it is not installed.",
                        DownloadError::Kind::versionMismatch);
}

void FennexReleaseBinding::requireNotOlder(const BundleFacts& unpacked, const BundleFacts& installed)
{
    // Asked from the installed side, so the refusal comes only when the installed build is the
    // newer one.
    if (MarketingVersionKit::BuildNumber::isNewer(installed.build, unpacked.build)) {
        throw DownloadError("The signed zip holds build " + orNone(unpacked.build) + ", older than the installed build "
                                + installed.build + "; it is not installed.",
                            DownloadError::Kind::olderBuild);
    }
}
