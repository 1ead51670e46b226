/*
 * Signs in to the store with an email and a password and returns the token found in the answer.
 * Login trims and checks the input, resolves the store's address, then posts to up to three
 * endpoints in a fixed order until one answers with a 2xx status and a usable token. The attempts
 * share one deadline. A redirect, a spent deadline or an unusable address ends the sign-in at
 * once, while other refusals lead on to the next endpoint. The final error carries the last
 * message worth showing.
 */
#include "DorvaleCore/DirectVarnAuth.h"

#include "DorvaleCore/VarnEndpoint.h"

#include "DeviceSignInKit/VarnStoreHTTPClient.h"

#include "VarnCoreKit/VarnAPIClient.h"

#include "LocalizationKit/CLILocalization.h"

#include "PlatformKit/Environment.h"
#include "PlatformKit/Json.h"
#include "PlatformKit/JsonDecoder.h"
#include "PlatformKit/OperationDeadline.h"
#include "PlatformKit/Text.h"
#include "PlatformKit/URL.h"
#include "PlatformKit/URLError.h"

#include <array>
#include <optional>

using namespace DorvaleCore;
using DirectVarnAuth::AuthError;

namespace {

constexpr const char* missingInput = "이메일과 비밀번호를 입력하세요";
constexpr const char* wrongCredentials = "이메일 또는 비밀번호가 올바르지 않습니다";
constexpr const char* loginFailed = "로그인에 실패했습니다";
constexpr const char* redirectedSignIn = "로그인 요청이 다른 주소로 넘겨져 로그인을 중단했습니다. 스토어 주소를 확인하세요";
constexpr const char* deviceName = "Dorvale";

struct Endpoint {
    const char* path;
    bool sendsDeviceName;
};
// The order here is the order of the attempts, and the first endpoint to yield a token ends the
// search. The flag decides whether the body gets a device_name member.
constexpr std::array<Endpoint, 3> endpoints{{{"api/cli/login", true}, {"api/login", false}, {"api/sanctum/token", true}}};
// The order is a preference: when an answer holds both "api_key" and "token", the value of
// "api_key" is returned.
constexpr std::array<const char*, 5> tokenKeys{"account_token", "api_key", "token", "access_token", "plainTextToken"};

// Text that is not JSON and JSON that is not an object, such as an array, both give nothing, so
// the callers can look up members without checking the type again.
std::optional<nlohmann::json> bodyObject(const std::string& body)
{
    std::optional<nlohmann::json> json = PlatformKit::parseJsonIfValid(body);
    if (!json || !json->is_object()) {
        return std::nullopt;
    }
    return json;
}

// Takes the keys in order and looks for each one at the top level and then inside "data", so the
// key's rank counts for more than its depth. For {"token":"a","data":{"api_key":"b"}} the answer
// is "b", because "api_key" is asked for before "token".
std::optional<std::string> tokenFrom(const std::string& body)
{
    const std::optional<nlohmann::json> json = bodyObject(body);
    if (!json) {
        return std::nullopt;
    }
    const PlatformKit::JsonDecoder top(*json);
    const auto data = json->find("data");
    // A "data" member of another type, such as an array or a text, is treated as if it were
    // absent.
    const std::optional<PlatformKit::JsonDecoder> nested =
        (data != json->end() && data->is_object()) ? std::optional(PlatformKit::JsonDecoder(*data)) : std::nullopt;
    for (const char* key : tokenKeys) {
        // A top-level text, even a blank one, is this key's answer; the nested object is
        // asked only when the top level has no text.
        std::optional<std::string> candidate = top.lenientString(key);
        if (!candidate && nested) {
            candidate = nested->lenientString(key);
        }
        if (candidate) {
            std::string trimmed = PlatformKit::trimWhitespaceAndNewlines(*candidate);
            // A blank value does not end the search; the next key gets its turn.
            if (!trimmed.empty()) {
                return trimmed;
            }
        }
    }
    return std::nullopt;
}

std::optional<std::string> serverMessage(const std::string& body)
{
    const std::optional<nlohmann::json> json = bodyObject(body);
    if (!json) {
        return std::nullopt;
    }
    const PlatformKit::JsonDecoder top(*json);
    for (const char* key : {"message", "error"}) {
        // An empty "message" is passed over, so it cannot hide a filled "error".
        if (std::optional<std::string> text = top.lenientString(key); text && !text->empty()) {
            return text;
        }
    }
    return std::nullopt;
}

}  // namespace

AuthError::AuthError(Kind kind, const std::string& message)
    : std::runtime_error(message)
    , m_kind(kind)
{
}

AuthError AuthError::rejected(const std::string& message)
{
    return AuthError(Kind::rejected, message);
}

AuthError AuthError::invalidEndpoint()
{
    return AuthError(Kind::invalidEndpoint, LocalizationKit::CLILocalization::string("DirectVarnAuth.return"));
}

// A rejection returns the text it was made with, while an invalid endpoint looks its text up again
// at the time of the call.
std::string AuthError::errorDescription() const
{
    switch (m_kind) {
    case Kind::rejected:
        return what();
    case Kind::invalidEndpoint:
        return LocalizationKit::CLILocalization::string("DirectVarnAuth.return");
    }
    return what();
}

// Returns normally only with a token. Bad input, an unusable address, a redirect and the failure
// of all endpoints throw AuthError, a spent deadline throws URLError, and whatever the session
// throws passes through uncaught.
std::string DirectVarnAuth::login(const std::string& email, const std::string& password,
                                  PlatformKit::URLSession& session, std::stop_token stop)
{
    const std::string trimmedEmail = PlatformKit::trimWhitespaceAndNewlines(email);
    const std::string trimmedPassword = PlatformKit::trimWhitespaceAndNewlines(password);
    // Input made only of white space is refused here, before any request goes out. The trimmed
    // values are also the ones sent.
    if (trimmedEmail.empty() || trimmedPassword.empty()) {
        throw AuthError::rejected(missingInput);
    }
    const std::string base = VarnEndpoint::resolved(PlatformKit::currentEnvironment());
    const std::optional<PlatformKit::URL> baseURL = PlatformKit::URL::parse(base);
    if (!baseURL) {
        throw AuthError::invalidEndpoint();
    }

    // A store that answers a byte now and then must not hold the sign-in for good: the
    // three endpoints share the data operations' deadline.
    const PlatformKit::OperationDeadline deadline(session, VarnCoreKit::VarnAPIClient::dataDeadline);
    // Later endpoints replace this only when they have something to say. If the first answers 401
    // without a message and the other two answer 404 without one, the user still reads that the
    // credentials are wrong.
    std::string lastMessage = loginFailed;
    for (const Endpoint& endpoint : endpoints) {
        // Measured anew for each endpoint, so the time a slow one used up is no longer there for
        // the next; the rest also becomes that request's resource timeout.
        const double left = deadline.remainingSeconds();
        if (left <= 0) {
            throw PlatformKit::URLError(PlatformKit::URLError::timedOut, "The request timed out.");
        }
        PlatformKit::JsonValue body = PlatformKit::JsonValue::object();
        body["email"] = trimmedEmail;
        body["password"] = trimmedPassword;
        if (endpoint.sendsDeviceName) {
            body["device_name"] = deviceName;
        }
        PlatformKit::URLRequest request{
            .method = "POST",
            .url = baseURL->appendingPath(endpoint.path).text(),
            .headers = {{"Content-Type", "application/json"}, {"Accept", "application/json"}},
            .body = PlatformKit::writeJson(body, {.pretty = false, .sortedKeys = false, .escapeSlashes = false}),
            .timeout = 30,
            .resourceTimeout = left,
            // The body holds the password: a store that sends it on elsewhere is not
            // followed, whatever the target.
            .followsRedirects = false,
            .maximumBodyBytes = DeviceSignInKit::signInAnswerMaximumBytes,
        };
        // A transport failure (no answer at all) ends the sign-in here.
        const PlatformKit::DataResponse answer = session.data(request, stop);
        // Without a response there is no status to judge, so the next endpoint is tried and the
        // last message stays as it is.
        if (!answer.response) {
            continue;
        }
        const int status = answer.response->statusCode;
        // Redirects are not followed, so the 3xx status itself arrives here. Throwing instead of
        // continuing keeps the password from being posted to the remaining endpoints.
        if (status >= 300 && status <= 399) {
            throw AuthError::rejected(std::string(redirectedSignIn) + " (HTTP " + std::to_string(status) + ")");
        }
        // A 2xx status alone is not a sign-in: without a usable token the answer is searched for a
        // message like a refusal, and the loop goes on.
        if (status >= 200 && status <= 299) {
            if (std::optional<std::string> token = tokenFrom(answer.body)) {
                return *token;
            }
        }
        // The server's own words come before the general text for 401 and 422.
        if (std::optional<std::string> message = serverMessage(answer.body)) {
            lastMessage = *message;
        } else if (status == 401 || status == 422) {
            lastMessage = wrongCredentials;
        }
    }
    throw AuthError::rejected(lastMessage);
}
