/*
 * Builds the feed texts, feed paths and application folders that tests serve or scan, and sends
 * requests meant for the CDN to a loopback server. A test registers an appcast text under feedPath
 * on its server; LoopbackCDNFetcher then turns the CDN address of that feed into the same path on
 * the server and lets the real fetcher do the transfer.
 */
#include "FeedFixture.h"

#include "DorvaleCore/URLSessionFetcher.h"

#include "TempHome.h"

#include "InteropKit/FennexCDNFeed.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/PropertyList.h"

using namespace DorvaleCoreTest;

// Values go into the XML without escaping, so they must hold no markup characters or quotes.
// Length and signature are attributes of the enclosure and are left out when the item has no URL.
std::string DorvaleCoreTest::appcast(const std::vector<FeedItem>& items)
{
    std::string text = R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:fennex="http://www.andymatuschak.org/xml-namespaces/sparkle"><channel><title>Feed</title>)";
    for (const FeedItem& item : items) {
        text += "<item><title>" + item.build + "</title><fennex:version>" + item.build + "</fennex:version>";
        if (item.url) {
            text += R"(<enclosure url=")" + *item.url + R"(" type="application/octet-stream")";
            if (item.length) {
                text += R"( length=")" + std::to_string(*item.length) + R"(")";
            }
            if (item.signature) {
                text += R"( fennex:edSignature=")" + *item.signature + R"(")";
            }
            text += "/>";
        }
        text += "</item>";
    }
    return text + "</channel></rss>";
}

std::string DorvaleCoreTest::feedPath(const std::string& bundleID)
{
    // The object key has no leading slash: "org.sample.viewer" becomes
    // "/apps/org/sample/viewer/appcast.xml".
    return "/" + InteropKit::FennexCDNFeed::appcastObjectKey(bundleID);
}

std::vector<PlatformKit::DataResult> LoopbackCDNFetcher::dataAll(const std::vector<std::string>& urls) const
{
    const std::string cdn(InteropKit::FennexCDNFeed::defaultBaseURL);
    std::vector<std::string> rebased;
    for (const std::string& url : urls) {
        // The address is noted before it is rebased, so tests compare against CDN addresses and
        // not the server's changing port.
        asked.push_back(url);
        // The slash in the prefix keeps a host that merely starts with the same text from
        // matching. Cutting at cdn.size() leaves that slash at the front of the path.
        rebased.push_back(url.starts_with(cdn + "/") ? m_base + url.substr(cdn.size()) : url);
    }
    return DorvaleCore::NativeFennexReceive::URLSessionFetcher(m_session).dataAll(rebased);
}

void DorvaleCoreTest::writeMonorepoApp(const std::string& root, const std::string& folder, std::int64_t productId,
                                       const std::string& bundleID)
{
    const std::string app = root + "/apps/" + folder;
    TestSupport::writeTestFile(app + "/CMakeLists.txt", "project(app)\n");
    TestSupport::writeTestFile(app + "/varn-product.json",
                               R"({"binding":{"product_id":)" + std::to_string(productId) + "}}");
    PlatformKit::createDirectories(app + "/Packaging");
    PlatformKit::writePropertyList(app + "/Packaging/Info.plist", {{"CFBundleIdentifier", bundleID}});
}
