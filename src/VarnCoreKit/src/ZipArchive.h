#pragma once

#include <zip.h>

#include <cstdint>
#include <ctime>
#include <span>
#include <string>
#include <sys/types.h>

// One reader of a zip through libzip. A handle is not shared between threads: each
// extracting thread opens its own on the same open file (so the zip cannot be swapped
// under us between the checks and the unpacking).
namespace VarnCoreKit {

/// What the central directory says of one entry.
struct ZipArchiveEntry {
    enum class Type { file, folder, link };

    std::uint64_t index = 0;
    std::string name{};  ///< as stored, undecoded
    Type type = Type::file;
    std::uint64_t size = 0;  ///< declared uncompressed size
    std::uint64_t compressedSize = 0;
    std::uint32_t crc = 0;
    bool encrypted = false;
    bool methodSupported = true;
    int method = 0;
    /// Permission bits as stored by a Unix zipper, or absent (0) from other systems.
    mode_t storedMode = 0;
    std::time_t modified = 0;
};

class ZipArchive final {
public:
    /// Opens the zip on the file descriptor (kept open by the caller). Throws
    /// ZipArchive::Failure with libzip's reason.
    explicit ZipArchive(int zipFd);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    /// libzip's reason for a failed step, e.g. "CRC error", "Not a zip archive".
    struct Failure {
        std::string reason;
    };

    [[nodiscard]] std::uint64_t entryCount() const;
    /// Throws Failure when the entry cannot be described.
    [[nodiscard]] ZipArchiveEntry entry(std::uint64_t index) const;

    /// One entry's bytes as they inflate, CRC-checked by libzip at the end. Not for
    /// sharing between threads.
    class Reader final {
    public:
        Reader(ZipArchive& archive, std::uint64_t index);
        ~Reader();
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;
        /// Up to buffer.size() bytes; 0 at the end. Throws Failure (a CRC mismatch
        /// included, reported at the end).
        std::size_t read(std::span<char> buffer);

    private:
        zip_file_t* m_file = nullptr;
    };

private:
    zip_t* m_archive = nullptr;
};

}  // namespace VarnCoreKit
