/*
 * Wraps libzip's C handles in owning objects and turns its error returns into thrown Failure
 * values with a text reason. An archive is opened from a descriptor, its entries are described by
 * index, and a Reader then inflates one entry chunk by chunk. The Reader borrows the archive's
 * handle, so it must be destroyed before the archive.
 */
#include "ZipArchive.h"

#include <fcntl.h>
#include <sys/stat.h>

using namespace VarnCoreKit;

namespace {

// The text belongs to the error object, so it is copied before zip_error_fini releases it.
std::string reasonOfCode(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string reason = zip_error_strerror(&error);
    zip_error_fini(&error);
    return reason;
}

}  // namespace

ZipArchive::ZipArchive(int zipFd)
{
    // A fresh open file description per handle: libzip seeks and reads through its own
    // offset, which a dup()ed descriptor would share with the other threads.
    const std::string path = "/proc/self/fd/" + std::to_string(zipFd);
    int code = 0;
    m_archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (m_archive == nullptr) {
        // A throwing constructor skips the destructor, so zip_discard never sees this null handle.
        throw Failure{reasonOfCode(code)};
    }
}

ZipArchive::~ZipArchive()
{
    zip_discard(m_archive);
}

std::uint64_t ZipArchive::entryCount() const
{
    const zip_int64_t count = zip_get_num_entries(m_archive, 0);
    return count < 0 ? 0 : static_cast<std::uint64_t>(count);
}

ZipArchiveEntry ZipArchive::entry(std::uint64_t index) const
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(m_archive, index, ZIP_FL_ENC_RAW, &stat) != 0) {
        throw Failure{zip_error_strerror(zip_get_error(m_archive))};
    }
    // Only these fields are mandatory; a missing encryption method reads as not encrypted, a
    // missing time as 0.
    constexpr zip_uint64_t needed = ZIP_STAT_NAME | ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC
                                    | ZIP_STAT_COMP_METHOD;
    if ((stat.valid & needed) != needed) {
        throw Failure{"incomplete entry"};
    }
    ZipArchiveEntry entry;
    entry.index = index;
    entry.name = stat.name;
    entry.size = stat.size;
    entry.compressedSize = stat.comp_size;
    entry.crc = stat.crc;
    entry.method = stat.comp_method;
    entry.methodSupported = zip_compression_method_supported(stat.comp_method, 0) != 0;
    entry.encrypted = (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && stat.encryption_method != ZIP_EM_NONE;
    entry.modified = (stat.valid & ZIP_STAT_MTIME) != 0 ? stat.mtime : 0;

    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(m_archive, index, 0, &system, &attributes) != 0) {
        throw Failure{zip_error_strerror(zip_get_error(m_archive))};
    }
    // Unix zippers keep st_mode in the upper 16 bits: 0x81A40000 gives 0100644, a regular file,
    // stored below as 0644. For other systems the mode is 0, so only a trailing slash marks a
    // folder.
    const mode_t unixMode = system == ZIP_OPSYS_UNIX ? static_cast<mode_t>(attributes >> 16) : 0;
    if (entry.name.ends_with('/') || S_ISDIR(unixMode)) {
        entry.type = ZipArchiveEntry::Type::folder;
    } else if (S_ISLNK(unixMode)) {
        entry.type = ZipArchiveEntry::Type::link;
    }
    entry.storedMode = unixMode & 07777;
    return entry;
}

ZipArchive::Reader::Reader(ZipArchive& archive, std::uint64_t index)
    : m_file(zip_fopen_index(archive.m_archive, index, 0))
{
    if (m_file == nullptr) {
        throw Failure{zip_error_strerror(zip_get_error(archive.m_archive))};
    }
}

ZipArchive::Reader::~Reader()
{
    zip_fclose(m_file);
}

std::size_t ZipArchive::Reader::read(std::span<char> buffer)
{
    // A negative count must be caught before the cast, which would make it a huge size.
    const zip_int64_t count = zip_fread(m_file, buffer.data(), buffer.size());
    if (count < 0) {
        throw Failure{zip_file_strerror(m_file)};
    }
    return static_cast<std::size_t>(count);
}
