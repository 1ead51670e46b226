/*
 * Points the application at a loopback store, a scripted vault helper and directories under a
 * temporary home, then supplies the replies and waits that tests build on. The constructor fixes
 * the environment, so a model made afterwards finds it in place. A typical test calls serveBundle
 * for a digest, passes that to item, hands the items to serveCatalogue, then signs in and
 * refreshes. The image helpers make and measure hero bytes without going through the server.
 */
#include "SoftwareStoreFixture.h"

#include "QmlHarness.h"

#include "TempHome.h"
#include "ZipFixture.h"

#include "VarnCoreKit/DownloadEngine.h"

#include "PlatformKit/Environment.h"
#include "PlatformKit/FileSystem.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QSignalSpy>

#include <filesystem>

using namespace DorvaleTest;

SoftwareStoreFixture::SoftwareStoreFixture()
{
    // m_server is a member, so it already has its address when this body runs.
    m_home.setEnv("VARN_BASE_URL", m_server.baseURL());
    // Nothing here creates this directory, so looking up a program by name through PATH finds
    // none.
    m_home.setEnv("PATH", m_home.file("no-tools"));
    std::filesystem::create_directories(m_home.file("tmp"));
    m_home.setEnv("TMPDIR", m_home.file("tmp"));
    std::filesystem::create_directories(m_home.file("Applications"));
    // The vault helper knows this test program as its agent and hands out the card's secret.
    m_home.setEnv("VESSRA_CLI_PATH", std::string(FAKE_TOOL_PATH));
    m_home.setEnv("FAKE_TOOL_SCRIPT", m_home.file("vault"));
    // The path is spliced in unescaped: a quote or backslash in it would break the JSON.
    TestSupport::writeTestFile(m_home.file("vault/agent_list_--json.out"),
                               R"([{"id":"app:dorvale","name":"dorvale","executablePath":")" +
                                   PlatformKit::currentExecutablePath() + R"(","enabled":true}])");
    // The id "c1" must stay the same here, in the fetch reply below and in signIn.
    TestSupport::writeTestFile(m_home.file("vault/credential_list_--tenant_all_--json.out"),
                               R"([{"id":"c1","name":"store","ownerTenantID":"tenant-1"}])");
    TestSupport::writeTestFile(m_home.file("vault/credential_fetch.out"),
                               R"({"credentialID":"c1","credentialName":"store","value":"vault-secret"})");
}

void SoftwareStoreFixture::signIn(Dorvale::AppModel& model)
{
    model.service().software().saveCredentials("c1");
}

std::string SoftwareStoreFixture::productName(std::int64_t id)
{
    // Appended, not prefixed: g++ 12 at -O2 takes a temporary prefixed with a literal for an
    // overlapping copy (-Wrestrict).
    std::string name = "P";
    name += std::to_string(id);
    return name;
}

// Builds the JSON by joining text without escaping, so names must not need any. With id 7, name
// "P7" and neither optional, the result is
// {"product":{"id":7,"name":"P7","platforms":["mac"]},"bundle":{"available":false}}.
std::string SoftwareStoreFixture::item(std::int64_t id, const std::string& name,
                                       const std::optional<std::string>& digest,
                                       const std::optional<std::string>& heroPath)
{
    const std::string bundle = digest ? R"({"available":true,"sha256":")" + *digest + R"(","size":100})"
                                      : R"({"available":false})";
    // The fragment brings its own leading comma, so leaving it out still gives valid JSON.
    const std::string hero = heroPath ? R"(,"hero_path":")" + *heroPath + R"(")" : "";
    return R"({"product":{"id":)" + std::to_string(id) + R"(,"name":")" + name +
           R"(","platforms":["mac"]},"bundle":)" + bundle + hero + "}";
}

void SoftwareStoreFixture::serveCatalogue(const std::vector<std::string>& items)
{
    std::string joined;
    for (const std::string& entry : items) {
        // The comma goes before each entry but the first; an empty list yields {"items":[]}.
        joined += (joined.empty() ? "" : ",") + entry;
    }
    m_server.reply("GET", "/api/library", TestSupport::ScriptedReply{.body = R"({"items":[)" + joined + "]}"});
}

std::string SoftwareStoreFixture::serveBundle(std::int64_t productId, const std::string& contents)
{
    // The counter gives every call its own file: product 5 served twice in a row gets 5-1.zip,
    // then 5-2.zip.
    const std::string zip = m_home.file("zips/" + std::to_string(productId) + "-" + std::to_string(++m_zips) + ".zip");
    std::filesystem::create_directories(std::filesystem::path(zip).parent_path());
    TestSupport::makeZip(zip, {{.name = "README.txt", .contents = contents}});
    m_server.reply("GET", "/api/products/" + std::to_string(productId) + "/bundle",
                   TestSupport::ScriptedReply{.body = PlatformKit::readFile(zip).value(), .contentType = "application/zip"});
    // Hashes the same file whose bytes were just served, so a download can match the digest.
    return VarnCoreKit::DownloadEngine().sha256Hex(zip);
}

void SoftwareStoreFixture::serveHero(std::int64_t productId, const QByteArray& bytes, int status,
                                     int delayMilliseconds)
{
    // heroRequests counts requests for this same path; change both together.
    m_server.reply("GET", "/api/products/" + std::to_string(productId) + "/content-assets/hero.png",
                   TestSupport::ScriptedReply{.status = status,
                                              .body = bytes.toStdString(),
                                              .contentType = "image/png",
                                              .delay = std::chrono::milliseconds(delayMilliseconds)});
}

std::size_t SoftwareStoreFixture::heroRequests(std::int64_t productId) const
{
    return m_server.requests("/api/products/" + std::to_string(productId) + "/content-assets/hero.png").size();
}

QByteArray SoftwareStoreFixture::png(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // Not one colour: the encoder must have something to keep.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The remainders keep each channel within 0 to 255: x = 37 gives red 259 % 256 = 3.
            // The pattern depends only on position.
            image.setPixel(x, y, qRgb((x * 7) % 256, (y * 5) % 256, ((x + y) * 3) % 256));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QSize SoftwareStoreFixture::decodedSize(const QByteArray& bytes)
{
    QBuffer buffer;
    // QBuffer ignores setData once open, so the data goes in first.
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QImage image = reader.read();
    return image.isNull() ? QSize() : image.size();
}

bool SoftwareStoreFixture::refreshAndWait(Dorvale::AppModel& model)
{
    // The spy must exist before refresh() is called, or a signal emitted during that call would be
    // missed.
    QSignalSpy refreshed(&model, &Dorvale::AppModel::refreshed);
    model.refresh();
    return QmlHarness::waitFor([&] { return refreshed.count() > 0; }, 60000);
}

bool SoftwareStoreFixture::settle(Dorvale::AppModel& model)
{
    // The gated task is queued first; let it start before waiting for its end.
    QmlHarness::settle();
    const bool idle = QmlHarness::waitFor([&] { return !model.isBusy(); }, 30000);
    model.waitForWorkers();
    // A reload starts hero fetches, which ask the store too.
    const bool heroes = QmlHarness::waitFor([&] { return model.heroLoadingIDs().empty(); }, 30000);
    QmlHarness::settle();
    return idle && heroes;
}
