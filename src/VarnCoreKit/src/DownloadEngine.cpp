#include "VarnCoreKit/DownloadEngine.h"

#include "VarnCoreKit/DownloadError.h"

#include "ExtractedTreeCheck.h"
#include "TreeRemoval.h"

#include "CommandKit/ProcessCommandRunner.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/SystemError.h"
#include "PlatformKit/Uuid.h"

#include <openssl/evp.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <memory>
#include <unistd.h>
#include <vector>

using namespace VarnCoreKit;

namespace {

constexpr const char* unzipTool = "/usr/bin/unzip";
constexpr std::size_t digestChunkSize = 1 << 20;

struct DigestContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

class ReadDescriptor final {
public:
    explicit ReadDescriptor(const std::string& path) : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
        if (m_fd < 0) {
            PlatformKit::throwFileError("Cannot read", path, errno);
        }
    }
    ~ReadDescriptor() { ::close(m_fd); }
    ReadDescriptor(const ReadDescriptor&) = delete;
    ReadDescriptor& operator=(const ReadDescriptor&) = delete;

    [[nodiscard]] int get() const { return m_fd; }

private:
    int m_fd;
};

bool isUnsafeEntry(std::string_view entry)
{
    if (entry.starts_with('/')) {
        return true;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = entry.find('/', start);
        const std::string_view piece = entry.substr(start, slash == std::string_view::npos ? slash : slash - start);
        if (piece == "..") {
            return true;
        }
        if (slash == std::string_view::npos) {
            return false;
        }
        start = slash + 1;
    }
}

void replaceDirectory(const std::string& destination, const std::string& staging)
{
    const std::string parent = PlatformKit::deletingLastPathComponent(destination);
    if (!parent.empty()) {
        PlatformKit::createDirectories(parent);
    }
    const std::string backup = PlatformKit::appendingPathComponent(
        parent, ".backup-" + PlatformKit::lastPathComponent(destination) + "-" + PlatformKit::newUuidString());

    if (PlatformKit::fileExists(destination) && std::rename(destination.c_str(), backup.c_str()) != 0) {
        PlatformKit::throwFileError("Cannot move aside", destination, errno);
    }
    if (std::rename(staging.c_str(), destination.c_str()) != 0) {
        const int error = errno;
        if (PlatformKit::fileExists(backup) && !PlatformKit::fileExists(destination)
            && std::rename(backup.c_str(), destination.c_str()) != 0) {
            std::cerr << "warning: unzip dest restore failed: " << PlatformKit::errnoText(errno) << '\n';
        }
        PlatformKit::throwFileError("Cannot move the unpacked files to", destination, error);
    }
    if (PlatformKit::fileExists(backup)) {
        std::error_code error;
        TreeRemoval::removeTree(backup, error);
        if (error) {
            std::cerr << "warning: unzip backup cleanup failed: " << error.message() << '\n';
        }
    }
}

}  // namespace

std::string DownloadEngine::sha256Hex(const std::string& file) const
{
    const ReadDescriptor descriptor(file);
    ::posix_fadvise(descriptor.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

    const std::unique_ptr<EVP_MD_CTX, DigestContextDeleter> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
        throw PlatformKit::FileError("Cannot compute the SHA-256 digest of " + file + ".");
    }
    std::vector<unsigned char> chunk(digestChunkSize);
    while (true) {
        const ssize_t count = ::read(descriptor.get(), chunk.data(), chunk.size());
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            PlatformKit::throwFileError("Cannot read", file, errno);
        }
        if (count == 0) {
            break;
        }
        if (EVP_DigestUpdate(context.get(), chunk.data(), static_cast<std::size_t>(count)) != 1) {
            throw PlatformKit::FileError("Cannot compute the SHA-256 digest of " + file + ".");
        }
    }
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    // A failed final step leaves the buffer unset: never pass that off as a digest.
    if (EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1 || length != 32) {
        throw PlatformKit::FileError("Cannot compute the SHA-256 digest of " + file + ".");
    }

    static constexpr std::string_view hexDigits = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        hex += hexDigits[digest[i] >> 4];
        hex += hexDigits[digest[i] & 0x0f];
    }
    return hex;
}

CommandKit::CommandResult DownloadEngine::runUnzipTool(const std::vector<std::string>& arguments) const
{
    if (m_runner != nullptr) {
        return m_runner->run(unzipTool, arguments, unzipTimeout);
    }
    CommandKit::ProcessCommandRunner runner;
    return runner.run(unzipTool, arguments, unzipTimeout);
}

void DownloadEngine::validateZipEntries(const std::string& zip) const
{
    const CommandKit::CommandResult listing = runUnzipTool({"-Z1", zip});
    if (!listing.ok()) {
        throw DownloadError("zip listing failed (" + std::to_string(listing.exitCode) + "): " + listing.stderr);
    }
    std::size_t start = 0;
    const std::string& text = listing.stdout;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view entry = std::string_view(text).substr(start, end - start);
        start = end + 1;
        if (!entry.empty() && isUnsafeEntry(entry)) {
            throw DownloadError("unsafe zip entry: " + std::string(entry));
        }
    }
}

void DownloadEngine::runUnzip(const std::string& zip, const std::string& staging) const
{
    const CommandKit::CommandResult result = runUnzipTool({"-o", "-q", zip, "-d", staging});
    if (!result.ok()) {
        throw DownloadError("unzip failed (" + std::to_string(result.exitCode) + "): " + result.stderr);
    }
}

void DownloadEngine::unzip(const std::string& zip, const std::string& destination) const
{
    if (!PlatformKit::fileExists(zip)) {
        throw DownloadError("zip not found: " + zip);
    }
    validateZipEntries(zip);

    const std::string parent = PlatformKit::deletingLastPathComponent(destination);
    const std::string staging =
        PlatformKit::appendingPathComponent(parent.empty() ? "." : parent, ".unzip-" + PlatformKit::newUuidString());
    PlatformKit::createDirectories(staging);
    try {
        runUnzip(zip, staging);
        ExtractedTreeCheck::validate(staging);
        replaceDirectory(destination, staging);
    } catch (...) {
        std::error_code error;
        TreeRemoval::removeTree(staging, error);
        if (error) {
            std::cerr << "warning: unzip staging cleanup failed: " << error.message() << '\n';
        }
        throw;
    }
}
