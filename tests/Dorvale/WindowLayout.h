#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace DorvaleTest {

/// A window size and language that the window checks run a view in.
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

/// The case's part of a test's name: "en_720x480".
inline std::string windowLayoutName(const ::testing::TestParamInfo<WindowLayout>& info)
{
    return std::string(info.param.language) + "_" + std::to_string(info.param.width) + "x" +
           std::to_string(info.param.height);
}

}  // namespace DorvaleTest
