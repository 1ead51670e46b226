#pragma once

#include "Dorvale/AppModel.h"

#include "KeychainKit/MemoryKeychainBackend.h"

#include "PlatformKit/Workspace.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace DorvaleTest {

/// Records what it is asked to open (from any thread).
class RecordingWorkspace final : public PlatformKit::Workspace {
public:
    void open(const std::string& target, std::optional<double> timeout) override;
    /// `opened` as it is now, while workers may still open.
    [[nodiscard]] std::vector<std::string> openedSoFar() const;
    std::vector<std::string> opened;

private:
    mutable std::mutex m_mutex;
};

/// A temporary home and the model's setup over it: the texts of the build's application
/// bundle, an in-memory keychain and a workspace that only records.
class GuiFixture : public ::testing::Test {
protected:
    [[nodiscard]] Dorvale::AppModelSetup setup();
    /// Records an installed copy of the product in the home's installation store, with
    /// that bundle digest (the catalogue's digest makes it current, another outdated).
    void recordInstall(std::int64_t productId, const std::string& digest);

    TestSupport::TempHome m_home;
    KeychainKit::MemoryKeychainBackend m_keychain;
    RecordingWorkspace m_workspace;
};

}  // namespace DorvaleTest
