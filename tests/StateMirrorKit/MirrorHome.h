#pragma once

#include "TempHome.h"

#include "PlatformKit/FileSystem.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

// A temporary home whose state-mirror folder is a not-yet-existing folder inside it,
// outside any test-run branch.
class MirrorHome : public ::testing::Test {
protected:
    MirrorHome()
    {
        m_home.setEnv("TARKO_APP_STATE_DIRECTORY", m_home.file("mirror/deep"));
        m_home.setEnv("DORVALE_TEST_RUN", std::nullopt);
    }

    [[nodiscard]] std::string mirrorFile(const std::string& app) const { return m_home.file("mirror/deep/" + app + ".json"); }
    [[nodiscard]] std::optional<std::string> contents(const std::string& app) const { return PlatformKit::readFile(mirrorFile(app)); }
    void writeRaw(const std::string& app, const std::string& bytes) const { TestSupport::writeTestFile(mirrorFile(app), bytes); }

    TestSupport::TempHome m_home;
};
