/*
 * Finds the settings folder, judges whether it may be used, and reads a domain file only after
 * that judgement. The three checks share one folder rule and differ in how they report it: as a
 * yes or no, as the text of the refusal, or as absent contents.
 */
#include "PlatformKit/UserDefaults.h"

#include "PlatformKit/Environment.h"
#include "PlatformKit/FileSystem.h"

using namespace PlatformKit;

// Apart from the reader, so the command-line entry takes the verdict without the
// property-list library's date conversion.

std::string UserDefaults::standardFolder()
{
    return appendingPathComponent(homeDirectory(), "Library/Preferences");
}

bool UserDefaults::isTrustedFolder(const std::string& folder)
{
    try {
        return checkOwnFolder(folder, OtherOwner::acceptedWhenClosed);
    } catch (const FileError&) {
        return false;
    }
}

// The boolean result is dropped on purpose: only a thrown refusal counts, so a folder judged false
// without a throw gives no text here, although isTrustedFolder answers false for it.
std::optional<std::string> UserDefaults::refusalOf(const std::string& folder)
{
    try {
        (void)checkOwnFolder(folder, OtherOwner::acceptedWhenClosed);
        return std::nullopt;
    } catch (const FileError& error) {
        return std::string(error.what());
    }
}

std::optional<std::string> UserDefaults::readDomainFile(const std::string& path)
{
    if (!isTrustedFolder(deletingLastPathComponent(path))) {
        return std::nullopt;
    }
    // The folder can pass and the file still be refused; both cases look like absent contents to
    // the caller. Errors other than FileError pass through.
    try {
        return readOwnRegularFileIfExists(path, maximumFileBytes);
    } catch (const FileError&) {
        return std::nullopt;
    }
}
