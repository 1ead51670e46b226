#pragma once

#include <map>
#include <optional>
#include <string>

namespace TestSupport {

/// A fresh temporary folder used as HOME for one test (its real path, links resolved).
/// Sets HOME to it and XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME, XDG_STATE_HOME to
/// folders under it (created); unsets TARKO_APP_STATE_ROOT, TARKO_APP_STATE_DIRECTORY,
/// TARKO_APP_MONO, TARKO_APP_MONO_ROOT, TA_SOURCE_ROOT, VARN_DEV, VARN_BASE_URL and
/// VESSRA_CLI_PATH, so state lands under the temporary home. On destruction every variable
/// comes back and the folder is removed recursively. No test touches the real home.
/// Not thread-safe: create it before starting threads that read the environment.
class TempHome final {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    [[nodiscard]] const std::string& path() const { return m_path; }
    /// path() + "/" + relative
    [[nodiscard]] std::string file(const std::string& relative) const;

    /// Sets (or with nullopt unsets) a variable for the rest of this fixture's life;
    /// the previous value comes back on destruction.
    void setEnv(const std::string& name, const std::optional<std::string>& value);

private:
    void restore();

    std::string m_path;
    std::map<std::string, std::optional<std::string>> m_saved;
};

/// Writes a file (parents created) with optional mode; for building fixture trees.
void writeTestFile(const std::string& path, const std::string& contents, int mode = 0644);

}  // namespace TestSupport
