/*
 * Builds the bundles and feeds used by the host update tests: `hostAppInfo` makes the dictionary
 * that `writeHostApp` puts on disk, and `appcastOf` makes the feed text a test serves or
 * evaluates.
 */
#include "HostAppFixture.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/PropertyList.h"

using namespace DorvaleCoreTest;

std::string DorvaleCoreTest::writeHostApp(const std::string& folder, const std::string& name, const nlohmann::json& info)
{
    const std::string app = folder + "/" + name;
    PlatformKit::createDirectories(app + "/Contents");
    PlatformKit::writePropertyList(app + "/Contents/Info.plist", info);
    return app;
}

nlohmann::json DorvaleCoreTest::hostAppInfo(const std::string& bundleID, const std::string& build,
                                            const std::optional<std::string>& feedURL,
                                            const std::optional<std::string>& publicKey)
{
    nlohmann::json info = {{"CFBundleIdentifier", bundleID}, {"CFBundleVersion", build}};
    // A feed that is not given leaves the key out altogether. A blank string is still written,
    // which lets a test tell a blank feed from a missing one.
    if (feedURL) {
        info["FXFeedURL"] = *feedURL;
    }
    if (publicKey) {
        info["FXPublicEDKey"] = *publicKey;
    }
    return info;
}

// Values go into the XML unescaped, so callers must not pass quotes, ampersands or angle brackets.
// The length is 10 whatever the zip's real size, and tests compare against that number.
std::string DorvaleCoreTest::appcastOf(const std::string& build, const std::string& shortVersion,
                                       const std::string& zipURL, const std::optional<std::string>& signature)
{
    return R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:fennex="http://www.andymatuschak.org/xml-namespaces/sparkle"><channel><item>)"
           "<fennex:version>" + build + "</fennex:version><fennex:shortVersionString>" + shortVersion +
           "</fennex:shortVersionString><enclosure url=\"" + zipURL + "\" length=\"10\"" +
           (signature ? " fennex:edSignature=\"" + *signature + "\"" : std::string()) +
           "/></item></channel></rss>";
}
