#pragma once

#include <map>
#include <optional>
#include <string>

namespace TestSupport {

/// A fresh temporary folder used as HOME for one test. Sets HOME, the
/// TARKO_APP_STATE_* variables and the XDG base folders under it, and restores
/// every variable and removes the folder on destruction. No test touches the real home.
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
    std::string m_path;
    std::map<std::string, std::optional<std::string>> m_saved;
};

/// Writes a file (parents created) with optional mode; for building fixture trees.
void writeTestFile(const std::string& path, const std::string& contents, int mode = 0644);

}  // namespace TestSupport
