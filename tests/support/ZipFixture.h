#pragma once

#include <optional>
#include <string>
#include <vector>

namespace TestSupport {

/// One entry of a zip made for a test.
struct ZipEntry {
    std::string name{};
    std::string contents{};
    std::optional<std::string> symlinkTarget{};  ///< makes the entry a symbolic link
};

/// Writes a zip with exactly these entry names (python3's zipfile, so names such as
/// "../x" or "/abs" are kept as written). `stored` keeps the contents uncompressed.
void makeZip(const std::string& path, const std::vector<ZipEntry>& entries, bool stored = false);

/// Every file and folder below `root` with its kind and contents, for comparing trees.
[[nodiscard]] std::string treeSnapshot(const std::string& root);

}  // namespace TestSupport
