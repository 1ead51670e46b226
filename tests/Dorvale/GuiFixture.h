#pragma once

#include "Dorvale/AppModel.h"

#include "KeychainKit/MemoryKeychainBackend.h"

#include "PlatformKit/Workspace.h"

#include "QuickFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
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
class GuiFixture : public QuickFixture {
protected:
    [[nodiscard]] Dorvale::AppModelSetup setup();
    /// Records an installed copy of the product in the home's installation store, with
    /// that bundle digest (the catalogue's digest makes it current, another outdated).
    void recordInstall(std::int64_t productId, const std::string& digest);

    KeychainKit::MemoryKeychainBackend m_keychain;
    RecordingWorkspace m_workspace;
};

/// The keys the application's QML files look up, as the first group of `pattern` finds them.
[[nodiscard]] std::set<std::string> keysUsedByViews(const std::regex& pattern);
/// Expects the build's Korean and English strings tables to hold a text for every key.
void expectKoreanAndEnglishTextFor(const std::set<std::string>& keys);

}  // namespace DorvaleTest
