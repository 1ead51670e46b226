/*
 * Runs a browser-confirmed sign-in against the store and keeps the resulting token in the
 * keychain. login claims the working flag, startAuthorization fetches the codes, the opener
 * receives the page, and pollOnce is repeated with waits between until a token comes, the code
 * expires or a stop is seen. Both store calls go through perform, which turns transport failures
 * into transient errors. The mutex guards just the working flag and its handler, not the network
 * or keychain work. The member store serves login, logout and accountToken, whereas
 * storedAccountToken builds its own for each read.
 */
#include "DeviceSignInKit/DeviceAccountManager.h"

#include "DeviceSignInKit/DeviceAccountError.h"

#include "KeychainKit/KeychainAccessible.h"
#include "KeychainKit/KeychainRead.h"

#include "PlatformKit/Json.h"
#include "PlatformKit/JsonDecoder.h"
#include "PlatformKit/Sleep.h"
#include "PlatformKit/Text.h"
#include "PlatformKit/URL.h"

#include <algorithm>
#include <chrono>
#include <utility>

using namespace DeviceSignInKit;

namespace {

using Kind = DeviceAccountError::Kind;

constexpr std::string_view authorizePath = "api/cli/device/authorize";
constexpr std::string_view tokenPath = "api/cli/device/token";

bool isSafeToOpen(std::string_view url)
{
    const std::optional<PlatformKit::URL> parsed = PlatformKit::URL::parse(url);
    return parsed && parsed->isSecureOrLoopback();
}

KeychainKit::CachedKeychainStore::Seconds readTimeout()
{
    return KeychainKit::CachedKeychainStore::Seconds(DeviceAccountManager::keychainReadTimeout);
}

// The keychain holds bytes; only valid UTF-8 is a token. A failed read is no token for
// now; the store did not cache it, so the next call asks the keychain again.
std::optional<std::string> utf8Text(const KeychainKit::KeychainRead& read)
{
    // Lossy decoding replaces invalid sequences, so bytes that come back changed were not valid
    // UTF-8.
    if (!read.hasValue() || PlatformKit::decodeUtf8Lossy(read.bytes) != read.bytes) {
        return std::nullopt;
    }
    return read.bytes;
}

// Going through the JSON writer escapes the value, so a client name with a quote in it still gives
// a valid body.
std::string compactObject(std::string_view key, std::string_view value)
{
    PlatformKit::JsonValue object = PlatformKit::JsonValue::object();
    object[std::string(key)] = std::string(value);
    return PlatformKit::writeJson(object, PlatformKit::JsonWriteOptions{.pretty = false, .sortedKeys = false});
}

}  // namespace

// The HTTP client is kept by reference like the keychain, so it too must outlive the manager.
DeviceAccountManager::DeviceAccountManager(std::string apiBaseURL, VarnStoreHTTPClient& httpClient,
                                           KeychainKit::KeychainBackend& keychain, Clock now, Sleeper sleep)
    : m_apiBaseURL(std::move(apiBaseURL))
    , m_httpClient(httpClient)
    , m_keychain(keychain)
    , m_store(keychain, std::string(keychainService), KeychainKit::KeychainAccessible::whenUnlockedThisDeviceOnly,
              readTimeout())
    , m_now(std::move(now))
    , m_sleep(std::move(sleep))
{
}

bool DeviceAccountManager::isWorking() const
{
    const std::lock_guard lock(m_mutex);
    return m_isWorking;
}

void DeviceAccountManager::setWorkingChangedHandler(std::function<void(bool)> handler)
{
    const std::lock_guard lock(m_mutex);
    m_workingChanged = std::move(handler);
}

// The handler is copied under the lock and called after its release, so it may call isWorking() or
// replace itself without a deadlock. Setting the state that already holds reports nothing.
void DeviceAccountManager::setWorking(bool working)
{
    std::function<void(bool)> handler;
    {
        const std::lock_guard lock(m_mutex);
        if (m_isWorking == working) {
            return;
        }
        m_isWorking = working;
        handler = m_workingChanged;
    }
    if (handler) {
        handler(working);
    }
}

std::string DeviceAccountManager::login(std::string_view clientName, URLOpening& opener, std::stop_token stop)
{
    std::function<void(bool)> handler;
    {
        // Test and set in one step, so two callers cannot both pass.
        const std::lock_guard lock(m_mutex);
        if (m_isWorking) {
            throw DeviceAccountError(Kind::transient, "기기 로그인이 이미 진행 중입니다.");
        }
        m_isWorking = true;
        handler = m_workingChanged;
    }
    if (handler) {
        handler(true);
    }
    // From here on, leaving by return or by exception clears the flag and reports false. Without
    // it a failed login would leave later ones refused as already running.
    struct WorkingReset {
        DeviceAccountManager& manager;
        ~WorkingReset() { manager.setWorking(false); }
    } const reset{*this};

    const DeviceAccountAuthorization authorization = startAuthorization(clientName, stop);
    (void)opener.open(authorization.verificationCompleteURL);

    // Each round checks for a stop, polls, then waits, so the first poll comes without a wait. If
    // the client throws because of a stop during a store call, perform reports a transient error,
    // not DeviceSignInCancelled.
    while (true) {
        if (stop.stop_requested()) {
            throw DeviceSignInCancelled();
        }
        if (std::optional<std::string> token = pollOnce(authorization, stop)) {
            // A sign-in is only a success once the token is kept: every later request reads it there.
            if (token->empty()) {
                throw DeviceAccountError(Kind::malformedResponse, "서버가 빈 계정 토큰을 보냈습니다. 다시 로그인하세요.");
            }
            // The token is stored as received, untrimmed; storedAccountToken trims when it reads.
            if (!m_store.set(*token, std::string(account))) {
                throw DeviceAccountError::tokenNotStored(m_store.lastError());
            }
            return *token;
        }
        if (!m_sleep(authorization.pollInterval, stop)) {
            throw DeviceSignInCancelled();
        }
    }
}

// The reply is decoded in full before the pages are checked, so a missing field surfaces as the
// decoder's exception, and only an unacceptable URL as malformedResponse. A status other than 200
// is rejected without reading the body.
DeviceAccountAuthorization DeviceAccountManager::startAuthorization(std::string_view clientName, std::stop_token stop)
{
    const StoreHTTPResponse response = perform(authorizePath, compactObject("client_name", clientName), stop);
    if (response.statusCode != 200) {
        throw DeviceAccountError(Kind::rejected, "기기 인증을 시작할 수 없습니다.");
    }
    const nlohmann::json json = PlatformKit::parseJson(response.body);
    const PlatformKit::JsonDecoder reply(json);
    std::string deviceCode = reply.requiredString("device_code");
    std::string userCode = reply.requiredString("user_code");
    std::string verificationURL = reply.requiredString("verification_uri");
    std::string verificationCompleteURL = reply.requiredString("verification_uri_complete");
    const long long expiresIn = reply.requiredInt("expires_in");
    const long long interval = reply.requiredInt("interval");

    // The pages come from the server and go to the browser: only https (plain http
    // only to this machine), never another scheme.
    if (!isSafeToOpen(verificationURL) || !isSafeToOpen(verificationCompleteURL)) {
        throw DeviceAccountError(Kind::malformedResponse, "기기 인증 URL이 올바르지 않습니다.");
    }
    // The lifetime counts from the moment the reply is handled: 600 at 12:00:00 gives 12:10:00. An
    // interval of 0 or less becomes 1 second, so polling cannot spin; 5 stays 5.
    return DeviceAccountAuthorization{
        .deviceCode = std::move(deviceCode),
        .userCode = std::move(userCode),
        .verificationURL = std::move(verificationURL),
        .verificationCompleteURL = std::move(verificationCompleteURL),
        .expiresAt = m_now() + std::chrono::duration<double>(static_cast<double>(expiresIn)),
        .pollInterval = static_cast<double>(std::max<long long>(interval, 1)),
    };
}

// Asks once whether the user has confirmed. 202 means not yet and gives no value, 200 carries the
// token, and another status, a 500 included, ends the login as rejected. Expiry is checked before
// the request, and the exact moment of expiry already counts as expired.
std::optional<std::string> DeviceAccountManager::pollOnce(const DeviceAccountAuthorization& authorization,
                                                          std::stop_token stop)
{
    if (!(m_now() < authorization.expiresAt)) {
        throw DeviceAccountError(Kind::rejected, "기기 인증 코드가 만료되었습니다. 다시 로그인하세요.");
    }
    const StoreHTTPResponse response = perform(tokenPath, compactObject("device_code", authorization.deviceCode), stop);
    if (response.statusCode == 202) {
        return std::nullopt;
    }
    if (response.statusCode == 200) {
        const nlohmann::json reply = PlatformKit::parseJson(response.body);
        return PlatformKit::JsonDecoder(reply).requiredString("account_token");
    }
    throw DeviceAccountError(Kind::rejected,
                             "기기 인증에 실패했습니다. (HTTP " + std::to_string(response.statusCode) + ")");
}

// Posts a JSON body to a path under the base URL and leaves the status code to the caller. A base
// that does not parse or has no host is reported as transient before a request is made.
StoreHTTPResponse DeviceAccountManager::perform(std::string_view path, std::string body, std::stop_token stop)
{
    const std::optional<PlatformKit::URL> base = PlatformKit::URL::parse(m_apiBaseURL);
    if (!base || base->host().empty()) {
        throw DeviceAccountError(Kind::transient, "Varn 서버에 연결할 수 없습니다.");
    }
    const StoreHTTPRequest request{
        .method = "POST",
        .url = base->appendingPath(path).text(),
        .headers = {{"Content-Type", "application/json"}, {"Accept", "application/json"}},
        .body = std::move(body),
        .timeout = requestTimeout,
    };
    try {
        return m_httpClient.send(request, stop);
    } catch (const DeviceAccountError&) {
        throw;
    } catch (...) {
        // Covers whatever else the client throws, so callers see one kind of error. Replies are
        // decoded outside this function, which lets decoding errors keep their own type.
        throw DeviceAccountError(Kind::transient, "Varn 서버에 연결할 수 없습니다.");
    }
}

std::optional<std::string> DeviceAccountManager::storedAccountToken(KeychainKit::KeychainBackend& keychain)
{
    KeychainKit::CachedKeychainStore store(keychain, std::string(keychainService),
                                           KeychainKit::KeychainAccessible::whenUnlockedThisDeviceOnly, readTimeout());
    const std::optional<std::string> text = utf8Text(store.data(std::string(account)));
    if (!text) {
        return std::nullopt;
    }
    // A stored " abc\n" comes back as "abc", and an item of nothing but spaces as absent.
    std::string trimmed = PlatformKit::trimWhitespaceAndNewlines(*text);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    return trimmed;
}

// Bypasses m_store, so the answer can differ from accountToken(), which may come from that store's
// cache.
std::optional<std::string> DeviceAccountManager::storedToken() const
{
    return storedAccountToken(m_keychain);
}

bool DeviceAccountManager::logout()
{
    return m_store.remove(std::string(account));
}

// As the text is not trimmed, an item holding a single space counts as logged in here while
// storedToken() answers absent.
bool DeviceAccountManager::isLoggedIn()
{
    const std::optional<std::string> token = accountToken();
    return token && !token->empty();
}

std::optional<std::string> DeviceAccountManager::accountToken()
{
    return utf8Text(m_store.data(std::string(account)));
}

bool DeviceAccountManager::interruptibleSleep(double seconds, std::stop_token stop)
{
    return PlatformKit::interruptibleSleep(std::chrono::duration<double>(seconds), stop);
}
