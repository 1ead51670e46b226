/*
 * Gives a test a private home folder and puts the process environment back afterwards. The
 * constructor creates the folder, then sends its variable changes through setEnv, which records
 * the earlier value before it applies the new one. restore plays that record back and deletes the
 * folder; the destructor and the constructor's failure path both use it. writeTestFile shares none
 * of this state and fills fixture trees.
 */
#include "TempHome.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>

using namespace TestSupport;

namespace {

// Variables that would lead code under test to the real state folders or a real store.
constexpr std::array clearedVariables{
    "TARKO_APP_STATE_ROOT", "TARKO_APP_STATE_DIRECTORY",
    "TARKO_APP_MONO", "TARKO_APP_MONO_ROOT", "TA_SOURCE_ROOT",
    "VARN_DEV", "VARN_BASE_URL", "VESSRA_CLI_PATH",
};

std::optional<std::string> currentValue(const std::string& name)
{
    // The text is copied at once because a later setenv or unsetenv may invalidate getenv's
    // pointer. A variable set to "" gives an empty string, not nullopt, so it comes back as set.
    const char* value = std::getenv(name.c_str());
    return value ? std::optional<std::string>(value) : std::nullopt;
}

void applyValue(const std::string& name, const std::optional<std::string>& value)
{
    if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
    else
        ::unsetenv(name.c_str());
}

// A test may leave a folder without write or search permission; removal must not fail on it.
void makeRemovable(const std::filesystem::path& root)
{
    // The iterator opens a folder only when it is incremented past it, so permissions added during
    // the visit come in time for the descent. The root needs them before the iterator is built.
    std::error_code error;
    std::filesystem::permissions(root, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, error);
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        // permissions() follows links, so without the link test a link could change a folder
        // outside the tree.
        if (it->is_directory(error) && !it->is_symlink(error))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, error);
    }
}

}  // namespace

TempHome::TempHome()
{
    const char* tmp = std::getenv("TMPDIR");
    // mkdtemp overwrites the six X in place, so the buffer must be writable and afterwards holds
    // the real name. An empty TMPDIR counts as unset.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/dorvale-home-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("TempHome: mkdtemp failed: " + std::string(std::strerror(errno)));
    // Resolved, so that paths the code under test derives compare equal to ours.
    m_path = std::filesystem::canonical(pattern).string();

    try {
        setEnv("HOME", m_path);
        for (const char* name : clearedVariables)
            setEnv(name, std::nullopt);
        const std::array<std::pair<const char*, const char*>, 4> xdgFolders{{
            {"XDG_CONFIG_HOME", ".config"},
            {"XDG_DATA_HOME", ".local/share"},
            {"XDG_CACHE_HOME", ".cache"},
            {"XDG_STATE_HOME", ".local/state"},
        }};
        for (const auto& [name, relative] : xdgFolders) {
            const std::string folder = file(relative);
            std::filesystem::create_directories(folder);
            setEnv(name, folder);
        }
    } catch (...) {
        restore();  // no destructor runs for a constructor that throws
        throw;
    }
}

TempHome::~TempHome()
{
    restore();
}

void TempHome::restore()
{
    for (const auto& [name, value] : m_saved)
        applyValue(name, value);
    // With the record emptied, another call would have no variables to put back.
    m_saved.clear();
    std::error_code error;
    std::filesystem::remove_all(m_path, error);
    if (error) {
        makeRemovable(m_path);
        std::filesystem::remove_all(m_path, error);
    }
}

std::string TempHome::file(const std::string& relative) const
{
    return m_path + "/" + relative;
}

void TempHome::setEnv(const std::string& name, const std::optional<std::string>& value)
{
    // Only the first change is saved: that is the value from before the fixture.
    m_saved.try_emplace(name, currentValue(name));
    // Comes after the save; the other way round the new value would be recorded as the old one.
    applyValue(name, value);
}

void TestSupport::writeTestFile(const std::string& path, const std::string& contents, int mode)
{
    const std::filesystem::path target(path);
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path());
    {
        std::ofstream stream(path, std::ios::binary | std::ios::trunc);
        if (!stream)
            throw std::runtime_error("writeTestFile: cannot open " + path);
        stream << contents;
        // Flushed by hand because a failed write may show only when the buffer is written out, and
        // the stream's destructor would not report it.
        if (!stream.flush())
            throw std::runtime_error("writeTestFile: cannot write " + path);
    }
    // The mode is set after writing, so 0400 is possible, and by chmod, which ignores the umask:
    // under 077, creating with 0755 would give 0700.
    if (::chmod(path.c_str(), static_cast<mode_t>(mode)) != 0)
        throw std::runtime_error("writeTestFile: chmod failed for " + path);
}
