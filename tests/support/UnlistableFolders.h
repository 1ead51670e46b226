#pragma once

#include <functional>
#include <string>
#include <vector>

namespace TestSupport {

/// Folders that cannot be listed, not even by root: a chain of folders under `parent`
/// whose last one, `folder()`, holds a few folders with names so long that their paths
/// pass PATH_MAX. They show in folder()'s listing, but opening them by path fails
/// (ENAMETOOLONG). The destructor removes them (a plain recursive removal cannot).
/// Declare it after the TempHome that holds `parent`.
class UnlistableFolders final {
public:
    explicit UnlistableFolders(const std::string& parent, int count = 6);
    ~UnlistableFolders();
    UnlistableFolders(const UnlistableFolders&) = delete;
    UnlistableFolders& operator=(const UnlistableFolders&) = delete;

    /// The folder that lists the unlistable ones (its own path is short enough to use).
    [[nodiscard]] const std::string& folder() const { return m_folder; }

    /// Makes an entry in folder() by `make(path)` under a name from `stem` ("<stem>-<n>"
    /// plus `suffix`) that the system lists after at least one unlistable folder, so that a
    /// walk meets an unlistable folder first. Returns the entry's path.
    std::string makeListedAfterOne(const std::string& stem, const std::string& suffix,
                                   const std::function<void(const std::string& path)>& make);

private:
    std::string m_folder;
    std::vector<std::string> m_names;
};

}  // namespace TestSupport
