#pragma once

#include "Dorvale/AppModel.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <string>

namespace DorvaleTest {

/// A temporary home and the model's setup over it, with the texts of the build's
/// application bundle.
class GuiFixture : public ::testing::Test {
protected:
    [[nodiscard]] Dorvale::AppModelSetup setup() const;

    TestSupport::TempHome m_home;
};

}  // namespace DorvaleTest
