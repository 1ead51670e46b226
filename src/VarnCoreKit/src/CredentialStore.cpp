#include "VarnCoreKit/CredentialStore.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/Text.h"

#include <iostream>
#include <map>

using namespace VarnCoreKit;

namespace {

constexpr const char* cardKey = "VARN_VAULT_CREDENTIAL_ID";
constexpr const char* baseURLKey = "VARN_BASE_URL";

bool holdsLineBreak(std::string_view value)
{
    return value.find_first_of("\n\r") != std::string_view::npos;
}

std::optional<std::string> readText(const std::string& file, std::string& error)
{
    // The card it names is the one the vault is asked for: only a file of the user's, as
    // save writes it, counts, also behind the user's own link (a dotfile manager's);
    // nothing else there (a FIFO, a device, another user's link or file) is waited on or read.
    std::optional<std::string> text;
    try {
        text = PlatformKit::readOwnRegularFileIfExists(file, CredentialStore::maximumFileBytes);
    } catch (const PlatformKit::FileError& failure) {
        error = std::string("The file couldn't be read: ") + failure.what() + ".";
        return std::nullopt;
    }
    if (text && PlatformKit::decodeUtf8Lossy(*text) != *text) {
        error = "The file isn't valid UTF-8.";
        return std::nullopt;
    }
    return text;
}

}  // namespace

Credentials CredentialStore::load() const
{
    std::string error;
    const auto text = readText(m_file, error);
    if (!text) {
        if (!error.empty()) {
            std::cerr << "warning: failed to read credentials: " << error << '\n';
        }
        return {};
    }

    std::map<std::string, std::string> values;
    std::size_t start = 0;
    while (start <= text->size()) {
        const std::size_t end = std::min(text->find('\n', start), text->size());
        // Trimming also drops a carriage return, so files with CRLF line ends read the same.
        const std::string line = PlatformKit::trimWhitespaceAndNewlines(std::string_view(*text).substr(start, end - start));
        start = end + 1;
        if (line.empty() || line.starts_with('#')) {
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) {
            continue;
        }
        values[PlatformKit::trimWhitespaceAndNewlines(std::string_view(line).substr(0, equals))] =
            PlatformKit::trimWhitespaceAndNewlines(std::string_view(line).substr(equals + 1));
    }

    Credentials credentials;
    if (const auto found = values.find(cardKey); found != values.end()) {
        credentials.vaultCredentialID = found->second;
    }
    if (const auto found = values.find(baseURLKey); found != values.end()) {
        credentials.baseURL = found->second;
    }
    return credentials;
}

void CredentialStore::save(const std::string& vaultCredentialID, const std::string& baseURL) const
{
    // A line break would add a line of our own choosing to the file, and the value would
    // not read back as written.
    if (holdsLineBreak(vaultCredentialID) || holdsLineBreak(baseURL)) {
        throw CredentialError("A credentials value must not contain a line break.");
    }
    const std::string folder = PlatformKit::deletingLastPathComponent(m_file);
    if (!folder.empty()) {
        PlatformKit::createDirectories(folder);
    }
    const std::string text =
        std::string(cardKey) + "=" + vaultCredentialID + "\n" + baseURLKey + "=" + baseURL + "\n";
    // Held while the temporary copy exists, so a copy whose lock is free is one a killed
    // program left (PendingChanges sweeps it).
    const PlatformKit::FileLock lock(m_file + ".lock", PlatformKit::FileLock::Mode::exclusive);
    // The mode is set on the temporary file before it replaces the old one, so the file
    // is never readable by others, also when it existed before with wider permissions.
    PlatformKit::writeFileAtomically(PlatformKit::ownFileWritePath(m_file), text, mode_t{0600});
}
