#include "LocalHeaderCheck.h"

#include "ZipArchive.h"

#include "PlatformKit/SystemError.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace VarnCoreKit;

namespace {

constexpr std::uint32_t endSignature = 0x06054b50;
constexpr std::uint32_t end64LocatorSignature = 0x07064b50;
constexpr std::uint32_t end64Signature = 0x06064b50;
constexpr std::uint32_t centralSignature = 0x02014b50;
constexpr std::uint32_t localSignature = 0x04034b50;
constexpr std::size_t endSize = 22;
constexpr std::size_t longestComment = 0xffff;
constexpr std::size_t centralSize = 46;
constexpr std::size_t localSize = 30;
constexpr std::uint16_t zip64ExtraId = 0x0001;
constexpr std::uint16_t dataDescriptorFlag = 1u << 3;
constexpr std::uint32_t escaped32 = 0xffffffff;

[[noreturn]] void fail(const std::string& why)
{
    throw ZipArchive::Failure{why};
}

std::uint64_t little(std::string_view bytes, std::size_t at, std::size_t width)
{
    if (at + width > bytes.size()) {
        fail("Zip archive inconsistent");
    }
    std::uint64_t value = 0;
    for (std::size_t index = 0; index < width; ++index) {
        value |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[at + index])) << (8 * index);
    }
    return value;
}

std::string readAt(int fd, std::uint64_t offset, std::size_t count)
{
    std::string bytes(count, '\0');
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = ::pread(fd, bytes.data() + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            fail(PlatformKit::errnoText(errno));
        }
        if (got == 0) {
            fail("Premature end of file");
        }
        done += static_cast<std::size_t>(got);
    }
    return bytes;
}

struct Sizes {
    std::uint64_t compressed = 0;
    std::uint64_t uncompressed = 0;
};

// Sizes stored as 0xffffffff are in the zip64 extra field, in this order.
Sizes withZip64(std::string_view extra, Sizes sizes)
{
    const bool needsUncompressed = sizes.uncompressed == escaped32;
    const bool needsCompressed = sizes.compressed == escaped32;
    for (std::size_t at = 0; at + 4 <= extra.size();) {
        const auto id = little(extra, at, 2);
        const auto length = little(extra, at + 2, 2);
        if (id == zip64ExtraId) {
            std::size_t field = at + 4;
            if (needsUncompressed) {
                sizes.uncompressed = little(extra, field, 8);
                field += 8;
            }
            if (needsCompressed) {
                sizes.compressed = little(extra, field, 8);
            }
            break;
        }
        at += 4 + length;
    }
    return sizes;
}

struct Directory {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint64_t entries = 0;
};

Directory findDirectory(int fd, std::uint64_t fileSize)
{
    const std::size_t tail = static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, endSize + longestComment));
    const std::string bytes = readAt(fd, fileSize - tail, tail);
    for (std::size_t at = tail >= endSize ? tail - endSize + 1 : 0; at-- > 0;) {
        if (little(bytes, at, 4) != endSignature) {
            continue;
        }
        Directory directory{little(bytes, at + 16, 4), little(bytes, at + 12, 4), little(bytes, at + 10, 2)};
        const std::uint64_t endAt = fileSize - tail + at;
        if (at >= 20 && little(bytes, at - 20, 4) == end64LocatorSignature) {
            const std::string end64 = readAt(fd, little(bytes, at - 12, 8), 56);
            if (little(end64, 0, 4) != end64Signature) {
                fail("Zip archive inconsistent");
            }
            directory = {little(end64, 48, 8), little(end64, 40, 8), little(end64, 32, 8)};
        }
        if (directory.offset + directory.size > endAt) {
            fail("Zip archive inconsistent");
        }
        return directory;
    }
    fail("Not a zip archive");
}

void compareLocalHeader(int fd, std::string_view central, std::size_t at, std::uint64_t fileSize)
{
    const std::size_t nameLength = little(central, at + 28, 2);
    const std::size_t extraLength = little(central, at + 30, 2);
    const std::string_view name = central.substr(at + centralSize, nameLength);
    const std::string_view extra = central.substr(at + centralSize + nameLength, extraLength);
    const std::uint64_t storedOffset = little(central, at + 42, 4);
    std::uint64_t offset = storedOffset;
    if (storedOffset == escaped32) {
        // The offset follows whichever sizes are escaped in the same extra field.
        const bool u = little(central, at + 24, 4) == escaped32;
        const bool c = little(central, at + 20, 4) == escaped32;
        for (std::size_t e = 0; e + 4 <= extra.size();) {
            if (little(extra, e, 2) == zip64ExtraId) {
                offset = little(extra, e + 4 + (u ? 8 : 0) + (c ? 8 : 0), 8);
                break;
            }
            e += 4 + little(extra, e + 2, 2);
        }
    }
    if (offset + localSize > fileSize) {
        fail("Zip archive inconsistent");
    }
    const std::string local = readAt(fd, offset, localSize);
    const std::size_t localNameLength = little(local, 26, 2);
    const std::size_t localExtraLength = little(local, 28, 2);
    if (offset + localSize + localNameLength + localExtraLength > fileSize) {
        fail("Zip archive inconsistent");
    }
    const std::string localRest = readAt(fd, offset + localSize, localNameLength + localExtraLength);
    const std::string entry(name);
    if (little(local, 0, 4) != localSignature || localRest.substr(0, localNameLength) != name
        || little(local, 8, 2) != little(central, at + 10, 2)) {
        fail("local header of " + entry + " differs from the central directory");
    }
    if ((little(local, 6, 2) & dataDescriptorFlag) != 0) {
        return;  // CRC and sizes follow the data; libzip checks what inflates against the directory
    }
    const Sizes centralSizes =
        withZip64(extra, {little(central, at + 20, 4), little(central, at + 24, 4)});
    const Sizes localSizes =
        withZip64(std::string_view(localRest).substr(localNameLength), {little(local, 18, 4), little(local, 22, 4)});
    if (little(local, 14, 4) != little(central, at + 16, 4) || localSizes.compressed != centralSizes.compressed
        || localSizes.uncompressed != centralSizes.uncompressed) {
        fail("local header of " + entry + " differs from the central directory");
    }
}

}  // namespace

void LocalHeaderCheck::verify(int zipFd)
{
    struct stat info {};
    if (::fstat(zipFd, &info) != 0) {
        fail(PlatformKit::errnoText(errno));
    }
    const auto fileSize = static_cast<std::uint64_t>(info.st_size);
    const Directory directory = findDirectory(zipFd, fileSize);
    const std::string central = readAt(zipFd, directory.offset, static_cast<std::size_t>(directory.size));
    std::size_t at = 0;
    for (std::uint64_t index = 0; index < directory.entries; ++index) {
        if (little(central, at, 4) != centralSignature) {
            fail("Zip archive inconsistent");
        }
        compareLocalHeader(zipFd, central, at, fileSize);
        at += centralSize + little(central, at + 28, 2) + little(central, at + 30, 2) + little(central, at + 32, 2);
    }
}
