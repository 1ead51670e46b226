#pragma once

#include "Dorvale/AppModel.h"

#include "KeychainKit/MemoryKeychainBackend.h"

#include "PlatformKit/Workspace.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace DorvaleTest {

/// Records what it is asked to open.
class RecordingWorkspace final : public PlatformKit::Workspace {
public:
    void open(const std::string& target, std::optional<double> timeout) override;
    std::vector<std::string> opened;
};

/// A temporary home and the model's setup over it: the texts of the build's application
/// bundle, an in-memory keychain and a workspace that only records.
class GuiFixture : public ::testing::Test {
protected:
    [[nodiscard]] Dorvale::AppModelSetup setup();

    TestSupport::TempHome m_home;
    KeychainKit::MemoryKeychainBackend m_keychain;
    RecordingWorkspace m_workspace;
};

}  // namespace DorvaleTest
