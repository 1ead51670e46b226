/*
 * Derives the places of the app's files and folders from the user's home directory. Most build on
 * one support folder, so changing that moves them together, while installs and the database have
 * roots of their own. The functions here only put paths together; creating the folders is left to
 * the callers.
 */
#include "VarnCoreKit/AppPaths.h"

#include "AppPathsKit/DurableAppLayout.h"

#include "PlatformKit/Environment.h"
#include "PlatformKit/FileSystem.h"

using namespace VarnCoreKit;
using PlatformKit::appendingPathComponent;

std::string AppPaths::support()
{
    return appendingPathComponent(appendingPathComponent(PlatformKit::homeDirectory(), "Library/Application Support"),
                                  productFolderName);
}

std::string AppPaths::credentialsFile()
{
    return appendingPathComponent(support(), "credentials.env");
}

std::string AppPaths::ledgerFile()
{
    return appendingPathComponent(support(), "ledger.json");
}

// The same path as ledgerFile(): moving or deleting one as a leftover of the other would hit the
// live ledger.
std::string AppPaths::legacyLedgerFile()
{
    return ledgerFile();
}

std::string AppPaths::deviceFile()
{
    return appendingPathComponent(support(), "device.json");
}

std::string AppPaths::foldersFile()
{
    return appendingPathComponent(support(), "folders.json");
}

std::string AppPaths::installationsFile()
{
    return appendingPathComponent(support(), "installations.json");
}

std::string AppPaths::productsDir()
{
    return appendingPathComponent(support(), "products");
}

std::string AppPaths::productDir(std::int64_t id)
{
    // The folder name is the plain decimal id, so 42 gives "products/42"; CatalogCachePruner reads
    // ids back from such names.
    return appendingPathComponent(productsDir(), std::to_string(id));
}

std::string AppPaths::defaultInstallDir()
{
    return appendingPathComponent(appendingPathComponent(PlatformKit::homeDirectory(), "Applications"),
                                  productFolderName);
}

std::string AppPaths::sqliteFile()
{
    return AppPathsKit::DurableAppLayout::sqliteURL("varn", PlatformKit::homeDirectory());
}
