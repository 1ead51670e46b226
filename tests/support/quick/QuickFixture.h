#pragma once

#include "TempHome.h"

#include <gtest/gtest.h>

namespace DorvaleTest {

/// A view test's own temporary home (HOME and the state roots point into it).
class QuickFixture : public ::testing::Test {
protected:
    TestSupport::TempHome m_home;
};

}  // namespace DorvaleTest
