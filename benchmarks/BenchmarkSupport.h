#pragma once

// What the timing programs share: the generated bundle, a failed step as an exception,
// medians, and a tree's shape to tell that two unpackings gave the same result.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace BenchmarkSupport {

// Large files of 4-bit symbols (about 2:1, like machine code), small ones of words (text
// and resources), so inflation does real work on both. Arguments: the zip, MiB per large
// file, the number of small files.
inline constexpr const char* bundleGenerator = R"(
import os, random, sys, zipfile
path, large_mib, small_count = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
random.seed(7)
table = bytes(b"0123456789abcdef"[i % 16] for i in range(256))
words = [bytes(random.choice(b"etaoinshrdlucmfw") for _ in range(random.randint(2, 9))) for _ in range(4000)]
with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=6) as z:
    for index in range(4):
        info = zipfile.ZipInfo(f"Product.app/Contents/Resources/large{index}.pak")
        info.external_attr = 0o100644 << 16
        info.create_system = 3
        info.compress_type = zipfile.ZIP_DEFLATED
        with z.open(info, "w", force_zip64=True) as f:
            for _ in range(large_mib):
                f.write(os.urandom(1 << 20).translate(table))
    for index in range(small_count):
        folder = f"Product.app/Contents/Resources/part{index % 50}/group{index % 7}"
        size = random.randint(1024, 32768)
        body = b" ".join(random.choices(words, k=size // 6))[:size]
        info = zipfile.ZipInfo(f"{folder}/item{index}.res")
        info.create_system = 3
        info.external_attr = (0o100755 if index % 97 == 0 else 0o100644) << 16
        info.compress_type = zipfile.ZIP_DEFLATED
        z.writestr(info, body)
    for index in range(4):
        info = zipfile.ZipInfo(f"Product.app/Contents/Frameworks/Link{index}")
        info.create_system = 3
        info.external_attr = 0o120777 << 16
        z.writestr(info, f"../Resources/large{index}.pak")
)";

inline void check(bool ok, const std::string& what)
{
    if (!ok) {
        throw std::runtime_error(what);
    }
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct TreeSummary {
    std::size_t files = 0;
    std::size_t folders = 0;
    std::size_t links = 0;
    std::uintmax_t bytes = 0;
    bool operator==(const TreeSummary&) const = default;
};

inline TreeSummary summarize(const std::string& root)
{
    TreeSummary summary;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.is_symlink()) {
            ++summary.links;
        } else if (entry.is_directory()) {
            ++summary.folders;
        } else {
            ++summary.files;
            summary.bytes += entry.file_size();
        }
    }
    return summary;
}

}  // namespace BenchmarkSupport
