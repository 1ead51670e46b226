#pragma once

#include <cstdint>
#include <string>

namespace VarnCoreKit {

/// Per-user locations of the store client, computed from the home folder on every call.
/// Nothing here creates a folder or a file. (Unrelated to AppPathsKit.)
namespace AppPaths {

inline constexpr const char* productFolderName = "Varn";

/// ~/Library/Application Support/Varn
[[nodiscard]] std::string support();
[[nodiscard]] std::string credentialsFile();   ///< support()/credentials.env
[[nodiscard]] std::string ledgerFile();        ///< support()/ledger.json
[[nodiscard]] std::string legacyLedgerFile();  ///< the same file as ledgerFile()
[[nodiscard]] std::string deviceFile();        ///< support()/device.json
[[nodiscard]] std::string foldersFile();       ///< support()/folders.json
[[nodiscard]] std::string installationsFile(); ///< support()/installations.json
[[nodiscard]] std::string productsDir();       ///< support()/products
[[nodiscard]] std::string productDir(std::int64_t id);  ///< productsDir()/<id>
/// ~/Applications/Varn
[[nodiscard]] std::string defaultInstallDir();
/// ~/Library/Application Support/net.kelvane.varn/app.sqlite
[[nodiscard]] std::string sqliteFile();

}  // namespace AppPaths

}  // namespace VarnCoreKit
