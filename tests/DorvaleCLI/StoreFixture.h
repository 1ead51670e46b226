#pragma once

#include "ToolProcess.h"

#include "LoopbackServer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace DorvaleCLITest {

/// A file of a product's zip; `executable` gives it mode 0755.
struct ZipFile {
    std::string name;
    std::string contents;
    bool executable = false;
};

/// The tool against the loopback store (VARN_BASE_URL) with the fake vault helper
/// (VESSRA_CLI_PATH) that hands out the secret "vault-secret" for any card.
class StoreToolTest : public ToolTest {
protected:
    StoreToolTest();

    /// Has the vault helper name these programs as the tool's registered agent.
    void registerAgents(const std::vector<std::string>& executablePaths);
    /// Serves the catalogue of these items (JSON objects).
    void serveCatalogue(const std::vector<std::string>& items);
    /// Serves the zip as the product's bundle; answers the catalogue item that offers it.
    std::string serveProduct(std::int64_t id, const std::string& name, const std::vector<ZipFile>& files,
                             const std::string& runtime = "");
    /// A catalogue item without a bundle.
    [[nodiscard]] static std::string itemWithoutBundle(std::int64_t id, const std::string& name,
                                                       const std::string& summary, const std::string& runtime);
    /// Makes the vault helper refuse every secret.
    void vaultRefuses();
    /// The Authorization headers of the catalogue requests so far.
    [[nodiscard]] std::vector<std::string> catalogueKeys() const;
    [[nodiscard]] std::string installFolder() const;

    TestSupport::LoopbackServer server;
};

}  // namespace DorvaleCLITest
