#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace TestSupport {

/// One entry of a zip made for a test.
struct ZipEntry {
    std::string name{};
    std::string contents{};
    std::optional<std::string> symlinkTarget{};  ///< makes the entry a symbolic link
    int mode = 0644;  ///< a file's permission bits
};

/// Writes a zip with exactly these entry names (python3's zipfile, so names such as
/// "../x" or "/abs" are kept as written). `stored` keeps the contents uncompressed.
void makeZip(const std::string& path, const std::vector<ZipEntry>& entries, bool stored = false);

/// Random printable text, the same for the same size (text, so that every fixture keeps
/// it as it is): six random bits a character, so compression keeps about three quarters.
[[nodiscard]] std::string randomText(std::size_t size);

/// Every file and folder below `root` with its kind and contents, for comparing trees.
[[nodiscard]] std::string treeSnapshot(const std::string& root);

}  // namespace TestSupport
