#pragma once

#include <string>

namespace PlatformKitTesting {

/// One row of a text-transformation table.
struct TextCase {
    std::string input;
    std::string expected;
};

/// The text `count` times in a row.
inline std::string repeated(const std::string& text, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += text;
    }
    return out;
}

}  // namespace PlatformKitTesting
