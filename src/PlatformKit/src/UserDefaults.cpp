/*
 * Keeps settings as keys in one property-list file per domain. Each getter reads the file afresh
 * and then checks the type of the value, so changes by other processes show at the next call.
 * Writers go through one locked update that replaces or drops a single key. Reading treats an
 * unusable file as empty, while writing lets the refusal of a folder reach the caller.
 */
#include "PlatformKit/UserDefaults.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/PropertyList.h"

using namespace PlatformKit;

namespace {

// A file that is refused, absent, unparsable or not a dictionary at the top gives an empty object,
// so callers need only handle a missing key.
nlohmann::json readDomain(const std::string& path)
{
    const std::optional<std::string> bytes = UserDefaults::readDomainFile(path);
    auto contents = bytes ? parsePropertyList(*bytes) : std::nullopt;
    if (!contents || !contents->is_object()) {
        return nlohmann::json::object();
    }
    return std::move(*contents);
}

// Read-modify-write under the sidecar lock, so two processes that each set a key
// do not drop the other's key.
void updateDomain(const std::string& path, const std::string& key, const std::optional<nlohmann::json>& value)
{
    // A refused folder throws its refusal here; a missing one is made by the write.
    (void)checkOwnFolder(deletingLastPathComponent(path), OtherOwner::acceptedWhenClosed);
    const FileLock lock(path + ".lock", FileLock::Mode::exclusive);
    (void)updatePropertyListKey(ownFileWritePath(path), key, value, PropertyListFormat::binary,
                                UserDefaults::maximumFileBytes);
}

}  // namespace

// A given folder replaces the standard one; the domain "demo" is then stored there as
// "demo.plist".
UserDefaults::UserDefaults(std::string domain, std::optional<std::string> folder)
    : m_path(appendingPathComponent(folder ? *folder : standardFolder(), domain + ".plist"))
{
}

std::optional<nlohmann::json> UserDefaults::value(const std::string& key) const
{
    // Not const, so that the found value can be moved out below instead of copied.
    nlohmann::json contents = readDomain(m_path);
    const auto it = contents.find(key);
    if (it == contents.end()) {
        return std::nullopt;
    }
    return std::move(*it);
}

std::optional<std::string> UserDefaults::string(const std::string& key) const
{
    const auto found = value(key);
    if (!found || !found->is_string()) {
        return std::nullopt;
    }
    return found->get<std::string>();
}

// Accepts a real boolean or the integers 0 and 1. An integer 2, a real 1.0 or the string "1" gives
// no value, so the caller can tell "not a boolean" from false.
std::optional<bool> UserDefaults::boolean(const std::string& key) const
{
    const auto found = value(key);
    if (!found) {
        return std::nullopt;
    }
    if (found->is_boolean()) {
        return found->get<bool>();
    }
    if (found->is_number_integer()) {
        const auto number = found->get<long long>();
        if (number == 0 || number == 1) {
            return number == 1;
        }
    }
    return std::nullopt;
}

std::optional<double> UserDefaults::number(const std::string& key) const
{
    const auto found = value(key);
    // JSON booleans are not numbers, so a stored true gives no value here.
    if (!found || !found->is_number()) {
        return std::nullopt;
    }
    return found->get<double>();
}

void UserDefaults::set(const std::string& key, const nlohmann::json& value)
{
    if (value.is_null()) {
        // As the platform does: setting nothing removes the key.
        remove(key);
        return;
    }
    updateDomain(m_path, key, value);
}

void UserDefaults::remove(const std::string& key)
{
    // An absent value asks the update to drop the key instead of writing one.
    updateDomain(m_path, key, std::nullopt);
}
