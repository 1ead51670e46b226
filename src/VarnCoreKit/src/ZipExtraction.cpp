#include "VarnCoreKit/ZipExtraction.h"

#include "VarnCoreKit/DownloadEngine.h"
#include "VarnCoreKit/DownloadError.h"

#include "BeneathOpen.h"
#include "ExtractedTreeCheck.h"
#include "LocalHeaderCheck.h"
#include "ZipArchive.h"
#include "ZipEntryPlan.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/SystemError.h"
#include "PlatformKit/Text.h"

#include <algorithm>
#include <climits>
#include <new>
#include <system_error>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <stdexcept>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace VarnCoreKit;

namespace {

constexpr std::size_t chunkSize = 256 * 1024;
// PATH_MAX less its terminating NUL: no longer target can be made.
constexpr std::uint64_t longestLinkTarget = 4095;
constexpr mode_t maskedBits = 022;
constexpr mode_t defaultFileMode = 0644;
constexpr mode_t defaultFolderMode = 0755;
// PATH_MAX less its terminating NUL.
constexpr std::size_t longestAbsolutePath = PATH_MAX - 1;
// Enough of a path to tell which it is, in a message of one line.
constexpr std::size_t shownPathBytes = 96;
// Files from this size on start their write-back as soon as they are written.
constexpr std::uint64_t earlyWriteBackBytes = 1 << 20;

// Each writing thread holds a libzip handle of its own, and each handle the whole parsed
// directory: about this much for every entry and every extra field besides the
// directory's bytes. Each thread also holds its buffer and the decompressor of the entry
// it inflates. All threads together stay within the budget, however many cores there are.
constexpr std::uint64_t handleBytesPerEntry = 400;
constexpr std::uint64_t handleBytesPerExtraField = 64;
constexpr std::uint64_t threadsBudget = 32ULL << 20;
// zlib's state and window and libzip's buffers around it.
constexpr std::uint64_t inflaterBytes = 64ULL << 10;
// bzip2 as libzip runs it (not its small mode): its state and 4 bytes for each byte of the
// largest block, 900 kB.
constexpr std::uint64_t bzip2Bytes = (64ULL << 10) + 4 * 900'000;

using Clock = std::chrono::steady_clock;

// The most a decompressor of the plan's files holds; a method of unknown cost takes the
// whole budget, so that one thread alone inflates it.
std::uint64_t decompressorBytes(const ZipEntryPlan& plan)
{
    std::uint64_t most = 0;
    for (const ZipPlannedItem& file : plan.files) {
        switch (file.entry.method) {
        case ZIP_CM_STORE:
            break;
        case ZIP_CM_DEFLATE:
            most = std::max(most, inflaterBytes);
            break;
        case ZIP_CM_BZIP2:
            most = std::max(most, bzip2Bytes);
            break;
        default:
            return threadsBudget;
        }
    }
    return most;
}

unsigned threadsFitting(const LocalHeaderCheck::CentralDirectory& directory, std::uint64_t extraFields,
                        const ZipEntryPlan& plan)
{
    const std::uint64_t perThread = directory.entries * handleBytesPerEntry + extraFields * handleBytesPerExtraField
        + directory.size + chunkSize + decompressorBytes(plan);
    return static_cast<unsigned>(std::clamp<std::uint64_t>(threadsBudget / perThread, 1, UINT_MAX));
}

// The first failure of any thread; the others stop at their next chunk, so a full disk
// is told once, not once per entry. Counts what every thread writes against the bound:
// the declared sizes are checked before, but what is written is what fills the disk.
class Run final {
public:
    Run(std::uint64_t boundBytes, double seconds)
        : m_deadline(Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)))
        , m_seconds(seconds)
        , m_bound(boundBytes)
    {
    }

    [[nodiscard]] bool stopped() const { return m_failed.load(std::memory_order_relaxed); }

    void fail(const std::string& reason, std::string_view name)
    {
        const std::lock_guard lock(m_mutex);
        if (!m_failed.exchange(true)) {
            m_message = unpackFailure(reason, name);
        }
    }

    void failWithErrno(int error, std::string_view name) { fail(PlatformKit::errnoText(error), name); }

    /// False (and failed) once the time is up.
    bool inTime(std::string_view name)
    {
        if (Clock::now() <= m_deadline) {
            return true;
        }
        fail("timed out after " + std::to_string(static_cast<long long>(m_seconds)) + " s", name);
        return false;
    }

    /// Counts bytes about to be written; false (and failed) when they pass the bound.
    bool mayWrite(std::uint64_t count, std::string_view name)
    {
        if (m_written.fetch_add(count, std::memory_order_relaxed) + count <= m_bound) {
            return true;
        }
        fail("unpacks past the bound of " + std::to_string(m_bound) + " bytes for this zip", name);
        return false;
    }

    void throwIfFailed() const
    {
        if (stopped()) {
            const std::lock_guard lock(m_mutex);
            throw DownloadError(m_message, DownloadError::Kind::unpackFailed);
        }
    }

private:
    mutable std::mutex m_mutex;
    std::atomic<bool> m_failed{false};
    std::string m_message;
    Clock::time_point m_deadline;
    double m_seconds;
    std::uint64_t m_bound;
    std::atomic<std::uint64_t> m_written{0};
};

// A reason for the user from an exception of the library or the runtime, whose own texts
// ("std::bad_alloc", "basic_string::substr ...") say nothing to them.
std::string reasonOf(const std::exception& error)
{
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) {
        return PlatformKit::errnoText(ENOMEM);
    }
    if (const auto* system = dynamic_cast<const std::system_error*>(&error)) {
        return PlatformKit::errnoText(system->code().value());
    }
    return "Zip archive inconsistent";
}

// A zip refused as a whole, from its directory alone.
[[noreturn]] void refuseZip(const std::string& reason, const std::string& zip)
{
    throw DownloadError(unpackFailure(reason, zip), DownloadError::Kind::unpackFailed);
}

// Starts a thread, or fails as a system without threads to spare does under the seam.
template <class Body>
void startThread(std::vector<std::jthread>& threads, Body&& body)
{
    auto& seam = ZipExtraction::threadSeam();
    if (seam.startsLeft && (*seam.startsLeft)-- <= 0) {
        throw std::system_error(EAGAIN, std::generic_category());
    }
    threads.emplace_back(std::forward<Body>(body));
}

std::string parentOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string leafOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The folder that holds the path, as a descriptor usable with the *at() calls.
PlatformKit::UniqueFd parentFolder(int root, const std::string& path)
{
    const std::string parent = parentOf(path);
    if (parent.empty()) {
        return PlatformKit::UniqueFd(::fcntl(root, F_DUPFD_CLOEXEC, 0));
    }
    return PlatformKit::UniqueFd(BeneathOpen::open(root, parent, O_PATH | O_DIRECTORY));
}

mode_t finalMode(const ZipArchiveEntry& entry, mode_t fallback)
{
    return entry.storedMode == 0 ? fallback : (entry.storedMode & 0777 & ~maskedBits);
}

bool writeAll(int fd, const char* bytes, std::size_t count)
{
    while (count > 0) {
        const ssize_t written = ::write(fd, bytes, count);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

// Inflates one entry into `sink`, never past its declared size, and to exactly that size
// with libzip's CRC check at the end. False once the run has failed.
template <class Sink>
bool inflate(ZipArchive& archive, const ZipPlannedItem& item, std::vector<char>& buffer, Run& run, Sink&& sink)
{
    const std::string& name = item.name();
    try {
        ZipArchive::Reader reader(archive, item.entry.index);
        std::uint64_t total = 0;
        while (true) {
            if (run.stopped() || !run.inTime(name)) {
                return false;
            }
            // One byte more than is left: the end of the data, or proof of too much.
            const std::uint64_t left = item.entry.size - total;
            const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), left + 1));
            const std::size_t count = reader.read(std::span(buffer.data(), wanted));
            if (count == 0) {
                break;
            }
            total += count;
            if (total > item.entry.size) {
                run.fail("inflates past its declared size of " + std::to_string(item.entry.size) + " bytes", name);
                return false;
            }
            if (!run.mayWrite(count, name) || !sink(buffer.data(), count)) {
                return false;
            }
        }
        if (total != item.entry.size) {
            run.fail("inflates to " + std::to_string(total) + " bytes, not the declared "
                         + std::to_string(item.entry.size),
                     name);
            return false;
        }
    } catch (const ZipArchive::Failure& failure) {
        run.fail(failure.reason, name);
        return false;
    }
    return true;
}

void setModifiedTime(int fd, const ZipArchiveEntry& entry)
{
    if (entry.modified == 0) {
        return;
    }
    const timespec times[2] = {{entry.modified, 0}, {entry.modified, 0}};
    // A time that cannot be set loses nothing of the content; it is not worth failing for.
    (void)::futimens(fd, times);
}

// Writes the file with its final mode and time; the flush of the whole tree comes after.
// Created with the stored mode at once (a new file is writable through the descriptor
// that creates it, whatever its mode); changed only where the umask took bits off.
bool writeFile(ZipArchive& archive, int root, const ZipPlannedItem& item, std::vector<char>& buffer, Run& run,
               mode_t umask)
{
    const mode_t mode = finalMode(item.entry, defaultFileMode);
    PlatformKit::UniqueFd file(BeneathOpen::open(root, item.path, O_WRONLY | O_CREAT | O_EXCL, mode));
    if (!file.valid()) {
        run.failWithErrno(errno, item.name());
        return false;
    }
    const bool complete = inflate(archive, item, buffer, run, [&](const char* bytes, std::size_t count) {
        if (!writeAll(file.get(), bytes, count)) {
            run.failWithErrno(errno, item.name());
            return false;
        }
        return true;
    });
    if (!complete) {
        return false;
    }
    setModifiedTime(file.get(), item.entry);
    // A large file's write-back starts now, so the flush at the end mostly finds it done;
    // for the many small ones a call each would cost more than it saves.
    if (item.entry.size >= earlyWriteBackBytes) {
        (void)::sync_file_range(file.get(), 0, 0, SYNC_FILE_RANGE_WRITE);
    }
    if (((mode & umask) != 0 && ::fchmod(file.get(), mode) != 0) || file.close() != 0) {
        run.failWithErrno(errno, item.name());
        return false;
    }
    return true;
}

void createFolder(int root, const std::string& path, Run& run)
{
    const PlatformKit::UniqueFd parent = parentFolder(root, path);
    if (!run.inTime(path) || !parent.valid()
        || ::mkdirat(parent.get(), leafOf(path).c_str(), defaultFolderMode) != 0) {
        run.failWithErrno(errno, path + "/");
    }
}

void createLink(ZipArchive& archive, int root, const ZipPlannedItem& item, std::vector<char>& buffer, Run& run)
{
    if (item.entry.size > longestLinkTarget) {
        run.fail("symbolic link target longer than " + std::to_string(longestLinkTarget) + " bytes", item.name());
        return;
    }
    std::string target;
    const bool complete = inflate(archive, item, buffer, run, [&](const char* bytes, std::size_t count) {
        target.append(bytes, count);
        return true;
    });
    if (!complete) {
        return;
    }
    if (target.empty() || target.find('\0') != std::string::npos) {
        run.fail("symbolic link without a usable target", item.name());
        return;
    }
    const PlatformKit::UniqueFd parent = parentFolder(root, item.path);
    if (!parent.valid() || ::symlinkat(target.c_str(), parent.get(), leafOf(item.path).c_str()) != 0) {
        run.failWithErrno(errno, item.name());
    }
}

// The stored mode and time of a folder entry, once nothing more is created in it; the
// mode is changed only where it differs from the one the folder was made with. A lost
// time loses nothing.
void finishFolder(int root, const ZipPlannedItem& item, Run& run, mode_t umask)
{
    PlatformKit::UniqueFd folder(BeneathOpen::open(root, item.path, O_RDONLY | O_DIRECTORY));
    const mode_t mode = finalMode(item.entry, defaultFolderMode);
    if (!folder.valid() || (mode != (defaultFolderMode & ~umask) && ::fchmod(folder.get(), mode) != 0)) {
        run.failWithErrno(errno, item.name());
        return;
    }
    setModifiedTime(folder.get(), item.entry);
}

// The process's umask, read without changing it (another thread may be creating files);
// where it cannot be read, every bit is taken as masked, so every mode is set.
mode_t currentUmask()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("Umask:")) {
            try {
                return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8)) & 0777;
            } catch (const std::exception&) {
                break;
            }
        }
    }
    return 0777;
}

// Each thread takes the next item until none is left or the run has failed. `makeWork`
// builds one thread's state (its own zip handle) and answers the function for one item.
template <class Item, class MakeWork>
void inParallel(const std::vector<Item>& items, unsigned threads, Run& run, MakeWork&& makeWork)
{
    std::atomic<std::size_t> next{0};
    const auto body = [&] {
        try {
            auto work = makeWork();
            while (!run.stopped()) {
                const std::size_t index = next.fetch_add(1, std::memory_order_relaxed);
                if (index >= items.size()) {
                    break;
                }
                work(items[index]);
            }
        } catch (const ZipArchive::Failure& failure) {
            run.fail(failure.reason, "the zip");
        } catch (const std::exception& error) {
            run.fail(reasonOf(error), "the zip");
        }
    };
    const unsigned count = static_cast<unsigned>(std::clamp<std::size_t>(items.size(), 1, std::max(threads, 1u)));
    {
        std::vector<std::jthread> pool;
        try {
            for (unsigned index = 1; index < count; ++index) {
                startThread(pool, body);
            }
        } catch (const std::system_error&) {
            // Fewer threads where they are scarce; this one always works too.
        }
        body();
    }
    run.throwIfFailed();
}

}  // namespace

ZipExtraction::ZipExtraction(const std::string& zip) : ZipExtraction(openedZip(zip), zip) {}

ZipExtraction::ZipExtraction(int zipFd, const std::string& zip)
    : ZipExtraction(PlatformKit::UniqueFd(::fcntl(zipFd, F_DUPFD_CLOEXEC, 0)), zip)
{
}

PlatformKit::UniqueFd ZipExtraction::openedZip(const std::string& zip)
{
    if (!PlatformKit::fileExists(zip)) {
        throw DownloadError("zip not found: " + PlatformKit::shortenedInTheMiddle(zip, shownPathBytes),
                            DownloadError::Kind::zipNotFound);
    }
    // Invalid when it cannot be opened: the constructor says why.
    return PlatformKit::UniqueFd(::open(zip.c_str(), O_RDONLY | O_CLOEXEC));
}

ZipExtraction::ZipExtraction(PlatformKit::UniqueFd zipFd, const std::string& zip)
    : m_zip(zip), m_zipFd(std::move(zipFd))
{
    const std::string shownZip = PlatformKit::shortenedInTheMiddle(zip, shownPathBytes);
    struct stat info {};
    if (!m_zipFd.valid() || ::fstat(m_zipFd.get(), &info) != 0) {
        throw DownloadError("zip listing failed (" + PlatformKit::errnoText(errno) + "): " + shownZip,
                            DownloadError::Kind::listingFailed);
    }
    m_bound = unpackedBound(static_cast<std::uint64_t>(info.st_size));
    try {
        // The entry count from the end record alone, before libzip parses (and holds in
        // memory) the whole directory.
        const LocalHeaderCheck::CentralDirectory directory = LocalHeaderCheck::locate(m_zipFd.get());
        if (directory.entries > maxEntries) {
            refuseZip("holds " + std::to_string(directory.entries) + " entries, above the bound of "
                          + std::to_string(maxEntries),
                      zip);
        }
        // libzip holds its parse of the whole directory, the names and each extra field
        // included: bounded in bytes, then in records and fields, before it reads any.
        if (directory.size > maxDirectoryBytes) {
            refuseZip("central directory of " + std::to_string(directory.size) + " bytes, above the bound of "
                          + std::to_string(maxDirectoryBytes),
                      zip);
        }
        const std::uint64_t extraFields = LocalHeaderCheck::checkRecords(m_zipFd.get(), directory);
        if (extraFields > maxExtraFields) {
            refuseZip("central directory of " + std::to_string(directory.size) + " bytes, "
                          + std::to_string(extraFields) + " extra fields, above the bound of "
                          + std::to_string(maxExtraFields) + " fields",
                      zip);
        }
        std::vector<ZipArchiveEntry> entries;
        {
            // Closed before planning: libzip's copy of the directory is the larger one.
            const ZipArchive archive(m_zipFd.get());
            entries.reserve(archive.entryCount());
            for (std::uint64_t index = 0; index < archive.entryCount(); ++index) {
                entries.push_back(archive.entry(index));
            }
        }
        LocalHeaderCheck::verify(m_zipFd.get(), directory, entries);
        m_plan = std::make_unique<ZipEntryPlan>(ZipEntryPlan::of(std::move(entries), shownZip, m_bound));
        m_threadsFitting = threadsFitting(directory, extraFields, *m_plan);
    } catch (const ZipArchive::Failure& failure) {
        throw DownloadError("zip listing failed (" + failure.reason + "): " + shownZip,
                            DownloadError::Kind::listingFailed);
    } catch (const DownloadError&) {
        throw;
    } catch (const std::exception& error) {
        throw DownloadError("zip listing failed (" + reasonOf(error) + "): " + shownZip,
                            DownloadError::Kind::listingFailed);
    }
}

ZipExtraction::~ZipExtraction() = default;

ZipExtraction::ThreadSeam& ZipExtraction::threadSeam()
{
    static ThreadSeam seam;
    return seam;
}

std::uint64_t ZipExtraction::declaredBytes() const
{
    return m_plan->declaredBytes;
}

std::uint64_t ZipExtraction::unpackedBound(std::uint64_t zipBytes)
{
    // Real bundles (code, images, text) stay under about 10:1; deflate reaches 1032:1.
    constexpr std::uint64_t floor = 256ULL * 1024 * 1024;
    constexpr std::uint64_t ratio = 100;
    return std::max(floor, zipBytes > UINT64_MAX / ratio ? UINT64_MAX : zipBytes * ratio);
}

void ZipExtraction::extractInto(const std::string& staging, const std::function<void()>& zipRead)
{
    if (!m_zipFd.valid()) {
        throw std::logic_error("a zip is unpacked once");
    }
    // Refused before anything is created: a path the system cannot name would be made
    // by one-at-a-time folder opens, then fail every later check.
    if (staging.size() + 1 + m_plan->longestPath > longestAbsolutePath) {
        throw DownloadError(unpackFailure(PlatformKit::errnoText(ENAMETOOLONG), m_plan->longestPathEntry),
                            DownloadError::Kind::unpackFailed);
    }
    const PlatformKit::UniqueFd root(::open(staging.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root.valid()) {
        PlatformKit::throwFileError("Cannot open the staging folder", staging, errno);
    }
    // From what the zip may write, never from what it says it holds.
    Run run(m_bound, DownloadEngine::unpackTimeout(m_bound));
    const unsigned wanted = m_threads != 0 ? m_threads : std::max(1u, std::thread::hardware_concurrency());
    const unsigned threads = std::min(m_threadsFitting, wanted);
    const int rootFd = root.get();
    const int zipFd = m_zipFd.get();

    // Folders first, in one thread, parents before children; links last, so that every
    // write goes to a folder we made and none through a link.
    for (std::size_t index = 0; index < m_plan->folders.size(); ++index) {
        createFolder(rootFd, m_plan->folderPath(index), run);
        run.throwIfFailed();
    }
    const mode_t umask = currentUmask();
    inParallel(m_plan->files, threads, run, [&] {
        return [archive = std::make_unique<ZipArchive>(zipFd), buffer = std::vector<char>(chunkSize), rootFd, umask,
                &run](const ZipPlannedItem& item) mutable { writeFile(*archive, rootFd, item, buffer, run, umask); };
    });
    // Another reader parses the whole directory again: only for a zip that has links.
    if (!m_plan->links.empty()) {
        try {
            ZipArchive archive(zipFd);
            std::vector<char> buffer(longestLinkTarget + 1);
            for (const ZipPlannedItem& link : m_plan->links) {
                createLink(archive, rootFd, link, buffer, run);
                run.throwIfFailed();
            }
        } catch (const ZipArchive::Failure& failure) {
            run.fail(failure.reason, "the zip");
            run.throwIfFailed();
        }
    }
    for (const ZipPlannedItem& folder : m_plan->folderEntries) {
        finishFolder(rootFd, folder, run, umask);
        run.throwIfFailed();
    }
    // Read whole: every handle of the zip is closed, so that a zip deleted now is never
    // written back by the flush below.
    m_zipFd.reset();
    if (zipRead) {
        zipRead();
    }
    // The root was made private while it filled up; the tree is open to read as a whole.
    // Then the whole tree goes to disk in one flush of its file system, through the
    // descriptor opened before the first write, so that a write-back error of any file
    // since then fails it.
    if (::fchmod(rootFd, defaultFolderMode) != 0 || ::syncfs(rootFd) != 0) {
        PlatformKit::throwFileError("Cannot flush to disk", staging, errno);
    }
    ExtractedTreeCheck::validate(staging);
}
