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

// The many small files of a large product's resources, as zip writes them: paths of 200
// bytes, each entry with an extended timestamp and a Unix owner (the extra fields zip
// adds). Written record by record: python's zipfile takes minutes for 100,000 entries.
// Arguments: the zip, the number of files, bytes per file (0 for files of one byte).
inline constexpr const char* manyFilesGenerator = R"(
import random, struct, sys, zlib
path, count, size = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
random.seed(7)
words = [bytes(random.choice(b"etaoinshrdlucmfw") for _ in range(random.randint(2, 9))) for _ in range(4000)]
bodies = []
for _ in range(512):
    body = b" ".join(random.choices(words, k=size // 5 + 1))[:size] if size else b"x"
    deflate = zlib.compressobj(6, zlib.DEFLATED, -15)
    bodies.append((body, zlib.crc32(body), deflate.compress(body) + deflate.flush()))
stamp = 1700000000
owner = struct.pack("<HHBBIBI", 0x7875, 11, 1, 4, 1000, 4, 1000)
local_extra = struct.pack("<HHBII", 0x5455, 9, 3, stamp, stamp) + owner
central_extra = struct.pack("<HHBI", 0x5455, 5, 3, stamp) + owner
with open(path, "wb") as out:
    central, offset = bytearray(), 0
    for index in range(count):
        folder = b"Product.app/Contents/Resources/part%d/group%d/" % (index % 50, index % 7)
        name = (folder + b"item%d-" % index).ljust(196, b"n") + b".res"
        body, crc, data = bodies[index % len(bodies)]
        header = struct.pack("<IHHHHHIIIHH", 0x04034b50, 20, 0, 8, 0x6c00, 0x578e, crc, len(data), len(body),
                             len(name), len(local_extra))
        out.write(header + name + local_extra + data)
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014b50, 0x031e, 20, 0, 8, 0x6c00, 0x578e, crc, len(data),
                               len(body), len(name), len(central_extra), 0, 0, 0, 0o100644 << 16, offset)
        central += name + central_extra
        offset += len(header) + len(name) + len(local_extra) + len(data)
    out.write(central)
    end64 = struct.pack("<IQHHIIQQQQ", 0x06064b50, 44, 45, 45, 0, 0, count, count, len(central), offset)
    locator = struct.pack("<IIQI", 0x07064b50, 0, offset + len(central), 1)
    end = struct.pack("<IHHHHIIH", 0x06054b50, 0, 0, 0xffff, 0xffff, len(central), offset, 0)
    out.write(end64 + locator + end)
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
