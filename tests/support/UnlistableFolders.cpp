#include "UnlistableFolders.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <system_error>

using namespace TestSupport;

namespace {

// The longest name a folder may have (NAME_MAX is 255).
constexpr std::size_t longName = 250;
// The chain ends this far below PATH_MAX: room for a few short entries under its last
// folder, none for a long name.
constexpr std::size_t roomLeft = 200;

// The folder's names in the order the system lists them.
std::vector<std::string> listed(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

}  // namespace

UnlistableFolders::UnlistableFolders(const std::string& parent, int count)
{
    // Deep enough that a long name more passes PATH_MAX, short enough to work in.
    const std::size_t length = PATH_MAX - roomLeft;
    std::string folder = parent + "/deep";
    int level = 0;
    // Appended piece by piece: g++ 12 takes a temporary prefixed with "/" for an
    // overlapping copy (-Wrestrict) at -O2.
    while (folder.size() + 1 + longName < length) {
        folder += '/';
        folder.append(longName - 3, 'd');
        folder += std::to_string(100 + level++);
    }
    if (folder.size() + 1 < length) {
        const std::size_t rest = length - folder.size() - 1;
        folder += '/';
        folder.append(rest, 'e');
    }
    std::filesystem::create_directories(folder);
    m_folder = folder;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        throw std::system_error(errno, std::generic_category(), "open " + folder);
    }
    for (int i = 0; i < count; ++i) {
        std::string name = "unlistable-";
        name += std::to_string(i);
        name += '-';
        name.append(longName - name.size(), 'u');
        if (::mkdirat(fd, name.c_str(), 0755) != 0) {
            const int error = errno;
            ::close(fd);
            throw std::system_error(error, std::generic_category(), "mkdirat " + name);
        }
        m_names.push_back(name);
    }
    ::close(fd);
    if (std::filesystem::path(folder + "/" + m_names.front()).string().size() < PATH_MAX) {
        throw std::logic_error("UnlistableFolders: the paths are not long enough");
    }
}

UnlistableFolders::~UnlistableFolders()
{
    const int fd = ::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    for (const std::string& name : m_names) {
        (void)::unlinkat(fd, name.c_str(), AT_REMOVEDIR);
    }
    ::close(fd);
}

std::string UnlistableFolders::makeListedAfterOne(const std::string& stem, const std::string& suffix,
                                                  const std::function<void(const std::string& path)>& make)
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        const std::string name = stem + "-" + std::to_string(attempt) + suffix;
        const std::string path = m_folder + "/" + name;
        make(path);
        for (const std::string& listedName : listed(m_folder)) {
            if (listedName == name) {
                break;  // listed before every unlistable folder: try another name
            }
            if (listedName.starts_with("unlistable-")) {
                return path;
            }
        }
        std::filesystem::remove_all(path);
    }
    throw std::logic_error("UnlistableFolders: no name is listed after an unlistable folder");
}
