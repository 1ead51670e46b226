#pragma once

#include "GuiFixture.h"

#include "LoopbackServer.h"

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace DorvaleTest {

/// The real model against the loopback store (VARN_BASE_URL), signed in with a vault
/// card whose secret comes from the fake vault helper (VESSRA_CLI_PATH), with its
/// applications root and temporary files inside the temporary home.
class SoftwareStoreFixture : public GuiFixture {
public:
    SoftwareStoreFixture();

    /// Keeps the vault card "c1" in credentials.env, as a card sign-in leaves it.
    static void signIn(Dorvale::AppModel& model);
    /// "P<id>", the name the tables give a numbered product.
    [[nodiscard]] static std::string productName(std::int64_t id);
    /// A catalogue item; `digest` absent: no bundle is offered.
    [[nodiscard]] static std::string item(std::int64_t id, const std::string& name,
                                          const std::optional<std::string>& digest,
                                          const std::optional<std::string>& heroPath = std::nullopt);
    void serveCatalogue(const std::vector<std::string>& items);
    /// Serves a fresh zip holding `contents` as the product's bundle; answers its digest.
    std::string serveBundle(std::int64_t productId, const std::string& contents);
    /// Serves the bytes as the product's content asset "hero.png".
    void serveHero(std::int64_t productId, const QByteArray& bytes, int status = 200, int delayMilliseconds = 0);
    [[nodiscard]] std::size_t heroRequests(std::int64_t productId) const;

    /// A PNG of that size.
    [[nodiscard]] static QByteArray png(int width, int height);
    /// The pixel size of encoded image bytes; invalid when they do not decode.
    [[nodiscard]] static QSize decodedSize(const QByteArray& bytes);

    /// Refreshes and waits until the refresh has applied everything.
    static bool refreshAndWait(Dorvale::AppModel& model);
    /// Waits until no gated action runs, no worker works and no hero is being fetched.
    static bool settle(Dorvale::AppModel& model);

    TestSupport::LoopbackServer m_server;

private:
    int m_zips = 0;
};

}  // namespace DorvaleTest
