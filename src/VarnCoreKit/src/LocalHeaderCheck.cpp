#include "LocalHeaderCheck.h"

#include "PlatformKit/SystemError.h"
#include "PlatformKit/Text.h"

#include <algorithm>
#include <cerrno>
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
constexpr std::size_t end64LocatorSize = 20;
constexpr std::size_t end64Size = 56;
constexpr std::size_t longestComment = 0xffff;
// The tail libzip reads to find the end record: a whole comment, the record, and room for
// a zip64 locator before it. It looks for records only past that room when the tail is
// whole, and takes the most consistent of all it can read.
constexpr std::size_t libzipTailSize = end64LocatorSize + endSize + longestComment;
constexpr std::size_t centralSize = 46;
constexpr std::size_t localSize = 30;
constexpr std::uint16_t zip64ExtraId = 0x0001;
constexpr std::uint16_t dataDescriptorFlag = 1u << 3;
constexpr std::uint32_t escaped32 = 0xffffffff;
// The directory is read through a window of this size, whatever it declares.
constexpr std::size_t windowSize = 1 << 20;
// Enough of an entry's name to tell which it is, in a message of one line.
constexpr std::size_t shownNameBytes = 96;
const std::string inconsistent = "Zip archive inconsistent";

[[noreturn]] void fail(const std::string& why)
{
    throw ZipArchive::Failure{why};
}

[[noreturn]] void failFor(std::string_view name, const std::string& why)
{
    fail("local header of " + PlatformKit::shortenedInTheMiddle(name, shownNameBytes) + " " + why);
}

std::uint64_t plus(std::uint64_t a, std::uint64_t b)
{
    std::uint64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        fail(inconsistent);
    }
    return sum;
}

// [offset, offset + count) lies within [0, limit).
bool fits(std::uint64_t offset, std::uint64_t count, std::uint64_t limit)
{
    return offset <= limit && count <= limit - offset;
}

std::uint64_t little(std::string_view bytes, std::size_t at, std::size_t width)
{
    if (!fits(at, width, bytes.size())) {
        fail(inconsistent);
    }
    std::uint64_t value = 0;
    for (std::size_t index = 0; index < width; ++index) {
        value |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[at + index])) << (8 * index);
    }
    return value;
}

// Callers bound `count` by the file's size and by what one record can hold.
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

std::uint64_t sizeOf(int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        fail(PlatformKit::errnoText(errno));
    }
    return static_cast<std::uint64_t>(info.st_size);
}

// A part of the file read through one buffer of bounded size, so a directory of any
// declared size costs no more memory than its largest record.
class Window final {
public:
    Window(int fd, std::uint64_t end) : m_fd(fd), m_end(end) {}

    /// The bytes at [offset, offset + count), copied: a later call may move the window.
    std::string at(std::uint64_t offset, std::size_t count)
    {
        if (!fits(offset, count, m_end)) {
            fail(inconsistent);
        }
        if (offset < m_start || !fits(offset - m_start, count, m_bytes.size())) {
            m_start = offset;
            m_bytes = readAt(m_fd, offset, static_cast<std::size_t>(std::max<std::uint64_t>(
                                               count, std::min<std::uint64_t>(windowSize, m_end - offset))));
        }
        return m_bytes.substr(static_cast<std::size_t>(offset - m_start), count);
    }

private:
    int m_fd;
    std::uint64_t m_end;
    std::uint64_t m_start = 0;
    std::string m_bytes;
};

struct Sizes {
    std::uint64_t compressed = 0;
    std::uint64_t uncompressed = 0;
    std::uint64_t localOffset = 0;
};

// Fields stored as 0xffffffff are in the zip64 extra field, in this order.
Sizes withZip64(std::string_view extra, Sizes sizes)
{
    const bool needsUncompressed = sizes.uncompressed == escaped32;
    const bool needsCompressed = sizes.compressed == escaped32;
    const bool needsOffset = sizes.localOffset == escaped32;
    for (std::size_t at = 0; at + 4 <= extra.size();) {
        const auto id = little(extra, at, 2);
        const auto length = little(extra, at + 2, 2);
        if (id == zip64ExtraId) {
            std::size_t field = at + 4;
            for (auto [needed, value] : {std::pair{needsUncompressed, &sizes.uncompressed},
                                         std::pair{needsCompressed, &sizes.compressed},
                                         std::pair{needsOffset, &sizes.localOffset}}) {
                if (needed) {
                    *value = little(extra, field, 8);
                    field += 8;
                }
            }
            break;
        }
        at += 4 + length;
    }
    return sizes;
}

// Where each end signature libzip looks at in the tail starts.
std::vector<std::size_t> endRecordsIn(std::string_view tail)
{
    std::vector<std::size_t> found;
    for (std::size_t at = tail.size() == libzipTailSize ? end64LocatorSize : 0; at + endSize <= tail.size(); ++at) {
        if (little(tail, at, 4) == endSignature) {
            found.push_back(at);
        }
    }
    return found;
}

// Whether libzip could take the end record at `at` for the zip's own: it reads every one
// whose fields hold together, and whose directory starts with a record or is empty.
bool libzipCouldRead(int fd, std::string_view tail, std::uint64_t tailStart, std::size_t at)
{
    if (at >= end64LocatorSize && little(tail, at - end64LocatorSize, 4) == end64LocatorSignature) {
        return true;  // the zip64 record it points to is read whatever this one says
    }
    const std::uint64_t entries = little(tail, at + 10, 2);
    const std::uint64_t size = little(tail, at + 12, 4);
    const std::uint64_t offset = little(tail, at + 16, 4);
    if (little(tail, at + 4, 4) != 0 || little(tail, at + 8, 2) != entries
        || little(tail, at + 20, 2) > tail.size() - at - endSize || offset + size > tailStart + at) {
        return false;
    }
    return (entries == 0 && size == 0) || (size >= 4 && little(readAt(fd, offset, 4), 0, 4) == centralSignature);
}

void compareLocalHeader(int fd, std::string_view record, std::string_view name, std::string_view extra,
                        std::uint64_t fileSize)
{
    const Sizes central = withZip64(
        extra, {little(record, 20, 4), little(record, 24, 4), little(record, 42, 4)});
    if (!fits(central.localOffset, localSize, fileSize)) {
        fail(inconsistent);
    }
    const std::string local = readAt(fd, central.localOffset, localSize);
    const std::size_t localNameLength = little(local, 26, 2);
    const std::size_t localExtraLength = little(local, 28, 2);
    if (!fits(central.localOffset + localSize, localNameLength + localExtraLength, fileSize)) {
        fail(inconsistent);
    }
    const std::string localRest = readAt(fd, central.localOffset + localSize, localNameLength + localExtraLength);
    if (little(local, 0, 4) != localSignature || std::string_view(localRest).substr(0, localNameLength) != name
        || little(local, 8, 2) != little(record, 10, 2)) {
        failFor(name, "differs from the central directory");
    }
    // With a data descriptor the CRC and sizes follow the data, and the header may leave
    // them 0 (libzip checks what inflates against the directory); any it gives must match.
    const bool mayBeZero = (little(local, 6, 2) & dataDescriptorFlag) != 0;
    const auto differs = [&](std::uint64_t stated, std::uint64_t expected) {
        return stated != expected && !(mayBeZero && stated == 0);
    };
    const Sizes localSizes =
        withZip64(std::string_view(localRest).substr(localNameLength), {little(local, 18, 4), little(local, 22, 4), 0});
    if (differs(little(local, 14, 4), little(record, 16, 4)) || differs(localSizes.compressed, central.compressed)
        || differs(localSizes.uncompressed, central.uncompressed)) {
        failFor(name, "differs from the central directory");
    }
}

}  // namespace

LocalHeaderCheck::CentralDirectory LocalHeaderCheck::locate(int zipFd)
{
    const std::uint64_t fileSize = sizeOf(zipFd);
    const std::size_t tailSize = static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, libzipTailSize));
    const std::uint64_t tailStart = fileSize - tailSize;
    const std::string tail = readAt(zipFd, tailStart, tailSize);
    std::vector<std::size_t> found = endRecordsIn(tail);
    if (found.empty()) {
        fail("Not a zip archive");
    }
    // A comment may hold anything, another end record too; libzip then reads each it can
    // and keeps the one whose directory reaches furthest, which need not be the one
    // checked here. A tail with two such records is refused.
    std::erase_if(found, [&](std::size_t at) { return !libzipCouldRead(zipFd, tail, tailStart, at); });
    if (found.size() > 1) {
        fail("more than one end of central directory");
    }
    if (found.empty()) {
        fail(inconsistent);
    }
    const std::size_t at = found.front();
    CentralDirectory directory{little(tail, at + 16, 4), little(tail, at + 12, 4), little(tail, at + 10, 2)};
    std::uint64_t directoryEnd = tailStart + at;
    if (at >= end64LocatorSize && little(tail, at - end64LocatorSize, 4) == end64LocatorSignature) {
        const std::uint64_t end64At = little(tail, at - end64LocatorSize + 8, 8);
        if (!fits(end64At, end64Size, directoryEnd - end64LocatorSize)) {
            fail(inconsistent);
        }
        const std::string end64 = readAt(zipFd, end64At, end64Size);
        if (little(end64, 0, 4) != end64Signature) {
            fail(inconsistent);
        }
        directory = {little(end64, 48, 8), little(end64, 40, 8), little(end64, 32, 8)};
        directoryEnd = end64At;
    }
    if (!fits(directory.offset, directory.size, directoryEnd) || directory.entries > directory.size / centralSize) {
        fail(inconsistent);
    }
    return directory;
}

std::uint64_t LocalHeaderCheck::checkRecords(int zipFd, const CentralDirectory& directory)
{
    const std::uint64_t end = plus(directory.offset, directory.size);
    Window window(zipFd, end);
    std::uint64_t at = directory.offset;
    std::uint64_t extraFields = 0;
    for (std::uint64_t records = 0; records < directory.entries; ++records) {
        const std::string record = window.at(at, centralSize);
        if (little(record, 0, 4) != centralSignature) {
            fail(inconsistent);
        }
        const std::size_t nameLength = little(record, 28, 2);
        const std::size_t extraLength = little(record, 30, 2);
        const std::string extra = window.at(at + centralSize + nameLength, extraLength);
        for (std::size_t field = 0; field + 4 <= extra.size(); field += 4 + little(extra, field + 2, 2)) {
            ++extraFields;
        }
        at = plus(at, centralSize + nameLength + extraLength + little(record, 32, 2));
    }
    if (at != end) {
        fail(inconsistent);
    }
    return extraFields;
}

void LocalHeaderCheck::verify(int zipFd, const CentralDirectory& directory, std::span<const ZipArchiveEntry> entries)
{
    if (directory.entries != entries.size()) {
        fail("more than one central directory");
    }
    const std::uint64_t fileSize = sizeOf(zipFd);
    Window window(zipFd, plus(directory.offset, directory.size));
    std::uint64_t at = directory.offset;
    for (const ZipArchiveEntry& entry : entries) {
        const std::string record = window.at(at, centralSize);
        if (little(record, 0, 4) != centralSignature) {
            fail(inconsistent);
        }
        const std::size_t nameLength = little(record, 28, 2);
        const std::size_t extraLength = little(record, 30, 2);
        const std::size_t commentLength = little(record, 32, 2);
        const std::string rest = window.at(at + centralSize, nameLength + extraLength);
        const std::string_view name = std::string_view(rest).substr(0, nameLength);
        const std::string_view extra = std::string_view(rest).substr(nameLength);
        const Sizes sizes = withZip64(extra, {little(record, 20, 4), little(record, 24, 4), 0});
        // libzip read another directory than this one: what it unpacks was never checked.
        if (name != entry.name || little(record, 16, 4) != entry.crc || sizes.compressed != entry.compressedSize
            || sizes.uncompressed != entry.size) {
            fail("more than one central directory");
        }
        compareLocalHeader(zipFd, record, name, extra, fileSize);
        at = plus(at, centralSize + nameLength + extraLength + commentLength);
    }
}
