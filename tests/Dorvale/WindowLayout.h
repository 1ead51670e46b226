#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace DorvaleTest {

/// A language and window size that a window test runs in.
struct WindowLayout {
    const char* language;
    int width;
    int height;
};

/// Names the case in the test's output instead of its bytes.
inline void PrintTo(const WindowLayout& layout, std::ostream* out)
{
    *out << layout.language << ' ' << layout.width << 'x' << layout.height;
}

/// "en_720x480": the case's name among the instantiated tests.
inline std::string layoutCaseName(const ::testing::TestParamInfo<WindowLayout>& info)
{
    return std::string(info.param.language) + "_" + std::to_string(info.param.width) + "x" +
           std::to_string(info.param.height);
}

}  // namespace DorvaleTest
