/*
 * Runs the whole host update over a loopback server: bundles and zips are generated, `scan` finds
 * the newer builds, and `apply` replaces a bundle or refuses to. Each app stands for one state of
 * key and signature. The loop over the apps first sets up disk and server, and a second loop
 * applies the findings and compares with what the first one recorded. A last scan confirms which
 * apps are still behind.
 */
#include "DorvaleCore/FennexHostInstall.h"
#include "DorvaleCore/FennexHostOutdated.h"
#include "DorvaleCore/URLSessionFetcher.h"
#include "DorvaleCore/URLSessionZipDownloader.h"

#include "HostAppFixture.h"
#include "LoopbackServer.h"
#include "SigningKey.h"
#include "TempHome.h"
#include "ZipFixture.h"

#include "PlatformKit/Ed25519.h"
#include "PlatformKit/FileSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace DorvaleCore;
using namespace DorvaleCoreTest;

// From an applications folder to replaced bundles, over a loopback CDN that serves
// generated feeds and zips, the way update-all runs: scan, then apply each finding.
TEST(HostUpdateEndToEndTest, ReplacesOnlyAppsWhoseZipIsSignedByTheirKey)
{
    TestSupport::TempHome home;
    // A private temporary folder, set before any download starts, so the check near the end can
    // tell whether something was left in it.
    const std::string temporary = home.file("tmp");
    PlatformKit::createDirectories(temporary);
    home.setEnv("TMPDIR", temporary);
    TestSupport::LoopbackServer cdn;
    // The publisher's public key goes into the bundles; the stranger's key is never written to
    // one.
    const TestSupport::SigningKey publisher;
    const TestSupport::SigningKey stranger;
    const std::string applications = home.file("Applications");

    enum class Signing { right, byStranger, overOtherBytes, none, badKey, noKey };
    const struct {
        const char* name;
        Signing signing;
        // No value means the app must be replaced; otherwise this is the kind of error `apply` has
        // to raise.
        std::optional<PlatformKit::SignatureError::Kind> refusal;
    } apps[] = {
        {"Signed", Signing::right, std::nullopt},
        {"Stranger", Signing::byStranger, PlatformKit::SignatureError::Kind::badSignature},
        {"Swapped", Signing::overOtherBytes, PlatformKit::SignatureError::Kind::badSignature},
        {"Unsigned", Signing::none, PlatformKit::SignatureError::Kind::missingSignature},
        {"BadKey", Signing::badKey, PlatformKit::SignatureError::Kind::unusableKey},
        {"Keyless", Signing::noKey, std::nullopt},  // nothing to check against: the transport only
    };
    // Snapshots of the bundles by app name, to prove later that a refused update changed nothing.
    std::map<std::string, std::string> before;
    for (const auto& app : apps) {
        const std::string name = app.name;
        const std::string bundleID = "net.kelvane." + name;
        const std::string feed = cdn.baseURL() + "/" + name + "/appcast.xml";
        // "AAAA" is four base64 characters and so only three bytes, while an Ed25519 public key
        // has 32. It cannot be used as a key, though one is present.
        const std::optional<std::string> key = app.signing == Signing::noKey   ? std::nullopt
                                               : app.signing == Signing::badKey ? std::optional<std::string>("AAAA")
                                                                                : publisher.publicKeyBase64();
        const std::string path = writeHostApp(applications, name + ".app", hostAppInfo(bundleID, "1.9", feed, key));
        TestSupport::writeTestFile(path + "/Contents/MacOS/" + name, "old " + name, 0755);
        // Has to come after both files are written, or the later comparison would differ even for
        // an untouched bundle.
        before[name] = TestSupport::treeSnapshot(path);

        const std::string zip = home.file("cdn/" + name + ".zip");
        PlatformKit::createDirectories(home.file("cdn"));
        // The zip holds a bundle of the same name and identifier with build 1.10 and a different
        // executable, so a replacement can be seen in the file's text.
        TestSupport::makeZip(zip, {{name + ".app/Contents/Info.plist",
                                    R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>)"
                                    "<key>CFBundleIdentifier</key><string>" + bundleID + "</string>"
                                    "<key>CFBundleVersion</key><string>1.10</string>"
                                    "<key>CFBundleShortVersionString</key><string>1.1</string></dict></plist>"},
                                   {name + ".app/Contents/MacOS/" + name, "new " + name, std::nullopt, 0755}});
        // The signature is made over these bytes and the same bytes are served, so a failed check
        // comes only from the change a case makes on purpose.
        const std::string bytes = *PlatformKit::readFile(zip);
        std::optional<std::string> signature;
        switch (app.signing) {
        case Signing::right:
        // The bad key case gets a correct signature, so the key is the only thing that can be
        // refused.
        case Signing::badKey:
            signature = publisher.sign(bytes);
            break;
        case Signing::byStranger:
            signature = stranger.sign(bytes);
            break;
        case Signing::overOtherBytes:
            // A genuine signature by the right key, but over one more byte than the zip that is
            // served.
            signature = publisher.sign(bytes + "x");
            break;
        // Both feeds lack a signature; the bundle's key makes the difference. With a key the
        // signature is required and its absence is refused, without one the update goes through.
        case Signing::none:
        case Signing::noKey:
            break;
        }
        const std::string zipURL = cdn.baseURL() + "/" + name + "/" + name + "-1.10.zip";
        cdn.reply("GET", "/" + name + "/appcast.xml",
                  {.body = appcastOf("1.10", "1.1", zipURL, signature), .contentType = "application/rss+xml"});
        cdn.reply("GET", "/" + name + "/" + name + "-1.10.zip", {.body = bytes, .contentType = "application/zip"});
    }

    const PlatformKit::URLSession session;
    const auto findings =
        FennexHostOutdated::scan(applications, NativeFennexReceive::URLSessionFetcher(session));
    // All six apps must be offered, since the signature is not judged during the scan. The
    // refusals below therefore come from `apply`.
    ASSERT_EQ(findings.size(), std::size(apps));  // 1.10 is newer than 1.9

    // The installer is built from the engine and the downloader, and the downloader from the
    // session, so they are declared in that order and are destroyed in reverse.
    const VarnCoreKit::DownloadEngine engine;
    const URLSessionZipDownloader downloader(session);
    const FennexHostInstall install(engine, downloader);
    for (const auto& app : apps) {
        SCOPED_TRACE(app.name);
        // Looked up by name because findings come sorted by name, while the table has its own
        // order.
        const auto finding = std::find_if(findings.begin(), findings.end(), [&](const auto& found) {
            return found.name == std::string(app.name) + ".app";
        });
        ASSERT_NE(finding, findings.end());
        const std::string path = finding->appPath;
        if (!app.refusal) {
            install.apply(*finding);
            EXPECT_EQ(PlatformKit::readFile(path + "/Contents/MacOS/" + app.name), "new " + std::string(app.name));
            continue;
        }
        // `apply` must throw: if it returns, the failure is recorded by hand, and an exception of
        // another type is not caught here and fails the test.
        try {
            install.apply(*finding);
            ADD_FAILURE() << "replaced";
        } catch (const PlatformKit::SignatureError& error) {
            EXPECT_EQ(error.kind(), *app.refusal) << error.what();
        }
        // The whole bundle is compared, so a half-finished replacement would show up too.
        EXPECT_EQ(TestSupport::treeSnapshot(path), before[app.name]);
        // The executable's mode is checked on its own, since a bundle whose program lost its
        // execute bits could not start.
        EXPECT_EQ(std::filesystem::status(path + "/Contents/MacOS/" + app.name).permissions() &
                      std::filesystem::perms::all,
                  static_cast<std::filesystem::perms>(0755));
    }
    // Holds after successful and refused updates alike: neither may leave downloads or unpacked
    // files behind.
    EXPECT_TRUE(std::filesystem::is_empty(temporary));

    // The replaced apps are up to date now; the refused ones are still offered.
    std::vector<std::string> stillOutdated;
    for (const auto& finding : FennexHostOutdated::scan(applications, NativeFennexReceive::URLSessionFetcher(session))) {
        stillOutdated.push_back(finding.name);
    }
    // Signed and Keyless now have build 1.10, the same as their feeds, so they drop out. The rest
    // still have 1.9 and appear in name order.
    EXPECT_EQ(stillOutdated, (std::vector<std::string>{"BadKey.app", "Stranger.app", "Swapped.app", "Unsigned.app"}));
}
