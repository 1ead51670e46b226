#pragma once

#include <string>
#include <string_view>

namespace AppPathsKit {

/// One application's data folder and the conventional files in it. Computes paths only;
/// nothing is created. (Unrelated to the store client's VarnCoreKit::AppPaths.)
struct AppPaths {
    std::string root;  ///< the application's data folder

    bool operator==(const AppPaths&) const = default;

    /// <home>/Library/Application Support/<folderName>
    [[nodiscard]] static AppPaths applicationSupport(std::string_view folderName);
    /// <home>/.<name>; with an empty name the last component is "." alone.
    [[nodiscard]] static AppPaths homeDotDir(std::string_view name);

    /// root/name, as a file.
    [[nodiscard]] std::string file(std::string_view name) const;
    /// root/name/, as a folder (with the trailing folder marker).
    [[nodiscard]] std::string directory(std::string_view name) const;
    [[nodiscard]] std::string stateFile() const { return file("state.json"); }
    [[nodiscard]] std::string settingsFile() const { return file("settings.json"); }
    [[nodiscard]] std::string sqliteFile() const { return file("app.sqlite"); }
};

}  // namespace AppPathsKit
