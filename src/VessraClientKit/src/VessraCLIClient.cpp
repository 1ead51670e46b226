/*
 * Answers vault requests by running the helper program and turning its exit code and output into
 * records or a VessraClientError. The constructor settles the helper's path once; after that each
 * request builds an argument list, goes through run, judges the exit code and only then decodes
 * the output. The meaning of the exit code depends on the request: listings and fetch accept only
 * 0, check also accepts the denial code as an answer, and use reports just the denial code as an
 * error. Output that may hold a secret is kept out of error messages.
 */
#include "VessraClientKit/VessraCLIClient.h"

#include "VessraClientKit/VessraClientError.h"
#include "VessraClientKit/VessraJSON.h"

#include "HelperDecoding.h"

#include "InteropKit/HostPlatform.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/HostToolFolders.h"
#include "PlatformKit/JsonDecoder.h"
#include "PlatformKit/Text.h"
#include "PlatformKit/Unicode.h"

#include <filesystem>
#include <system_error>
#include <utility>

using namespace VessraClientKit;

namespace {

constexpr double listTimeout = 10;
constexpr double checkTimeout = 10;
constexpr double fetchTimeout = 15;
// Shared by check, which still reads an answer from the output, and use, which throws.
constexpr std::int32_t deniedExitCode = 77;
constexpr std::size_t quotedOutputLength = 120;  // user-perceived characters

constexpr std::string_view modelMismatchHint = " — 설치된 vessra 와 이 앱의 모델이 어긋납니다.";
constexpr std::string_view reinstallHint = " 대개 앱 설치본이 낡은 경우입니다: ordwin install <앱> 으로 재설치하세요.";

// Follows symbolic links to the real file. A path that cannot be resolved comes back unchanged
// instead of throwing, so it can still be judged by its text.
std::string resolvedPath(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::canonical(path, error);
    return error ? path : resolved.string();
}

// Links are resolved before the stub test because a stub can sit behind an innocent name: a
// "vessra" link that leads to ".../oskel" is rejected.
bool isUsableHelper(const std::string& path)
{
    return PlatformKit::isExecutableFile(path) && !VessraCLIClient::looksLikeOskelStub(resolvedPath(path));
}

// The first of the texts that is not blank once trimmed, else the fallback.
std::string firstNonBlank(std::initializer_list<std::string_view> texts, std::string_view fallback)
{
    for (const std::string_view text : texts) {
        if (std::string trimmed = PlatformKit::trimWhitespaceAndNewlines(text); !trimmed.empty()) {
            return trimmed;
        }
    }
    return std::string(fallback);
}

struct FetchPayload {
    std::string credentialID;
    std::string credentialName;
    std::optional<std::string> username;
    std::string value;
};

// The wrapper turns the reader's JsonDecodeError into a VessraDecodingError, the only type
// decodeOutput catches; without it a missing field would escape undiagnosed.
FetchPayload readFetchPayload(const nlohmann::json& value)
{
    return decodingHelperJson([&] {
        const PlatformKit::JsonDecoder reader(value);
        return FetchPayload{
            .credentialID = reader.requiredString("credentialID"),
            .credentialName = reader.requiredString("credentialName"),
            .username = reader.optionalString("username"),
            .value = reader.requiredString("value"),
        };
    });
}

// The helper may print an envelope ({"ok": …, "result": value}) or the bare value; the
// envelope's `ok` is never looked at. A failure reports the bare decoding's error.
template <typename Decode>
auto decodeOutput(const std::string& output, Decode decode, bool quoteOutput)
    -> decltype(decode(std::declval<const nlohmann::json&>()))
{
    nlohmann::json parsed;
    try {
        parsed = VessraJSON::parse(output);
    } catch (const VessraDecodingError& error) {
        throw VessraClientError::invalidResponse(VessraCLIClient::diagnose(error, output, quoteOutput));
    }
    try {
        const PlatformKit::JsonDecoder envelope(parsed);
        // The lambda spells out its reference return type so that no copy of the JSON is made;
        // `parsed` outlives the reference. The value of "ok" is discarded, so only a decoding
        // failure there has an effect: it sends the output to the bare reading.
        const nlohmann::json& result = decodingHelperJson([&]() -> const nlohmann::json& {
            (void)envelope.optionalBool("ok");
            return envelope.required("result").json();
        });
        // Decoding stays inside this try, so an envelope whose result is malformed also falls
        // through to the bare reading.
        return decode(result);
    } catch (const VessraDecodingError&) {
        // Not an envelope: read the same output as the bare value.
    }
    try {
        return decode(parsed);
    } catch (const VessraDecodingError& error) {
        throw VessraClientError::invalidResponse(VessraCLIClient::diagnose(error, output, quoteOutput));
    }
}

std::vector<std::string> contextArguments(std::string_view verb, const VessraCredentialContext& context)
{
    // The part that check, fetch and use share. For card "c1", agent "a1" and tenant "t1", check
    // gets: credential check c1 --agent a1 --tenant t1. Callers append what follows, as use must
    // end with the command and not with "--json".
    return {"credential", std::string(verb), context.credentialID, "--agent", context.agentID, "--tenant", context.tenantID};
}

}  // namespace

// A given path is taken without any test, and the lookup runs only when none is given. If the
// lookup finds nothing, the app's helper path is stored anyway, so a missing helper shows up at
// the first request and not here.
VessraCLIClient::VessraCLIClient(std::optional<std::string> executablePath, CommandKit::CommandRunning& runner,
                                 const PlatformKit::EnvironmentMap& environment)
    : m_executablePath(executablePath ? std::move(*executablePath)
                                      : lookUpHelper(environment, defaultHelperCandidates())
                                            .value_or(std::string(appHelperPath)))
    , m_runner(runner)
{
}

std::vector<std::string> VessraCLIClient::defaultHelperCandidates()
{
    // The order is the priority: lookUpHelper returns the first usable entry.
    return {std::string(appHelperPath), InteropKit::HostPlatform::cliBinPath("vessra")};
}

std::optional<std::string> VessraCLIClient::lookUpHelper(const PlatformKit::EnvironmentMap& environment,
                                                         const std::vector<std::string>& fixedCandidates)
{
    // An explicit override is trusted as given, even when it is an Oskel stub.
    if (auto explicitPath = PlatformKit::HostToolFolders::overridingTool(environment, "VESSRA_CLI_PATH")) {
        return explicitPath;
    }
    for (const std::string& candidate : fixedCandidates) {
        if (isUsableHelper(candidate)) {
            return candidate;
        }
    }
    // PATH is searched last, after the override and the fixed places. An unset PATH becomes an
    // empty text, which yields one empty piece and no result.
    const auto path = environment.find("PATH");
    const std::string_view folders = path == environment.end() ? std::string_view() : std::string_view(path->second);
    std::size_t start = 0;
    while (start <= folders.size()) {
        // std::min turns "no further colon" into the end of the text; without it, end + 1 would
        // wrap to 0 and the loop would start over. For "/a::/b" the pieces are 0 to 2, the empty
        // one at 3, and 4 to 6; start then becomes 7 and the loop ends.
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        // An empty piece would mean the current folder; never search it.
        if (end > start) {
            const std::string candidate = std::string(folders.substr(start, end - start)) + "/vessra";
            if (isUsableHelper(candidate)) {
                return candidate;
            }
        }
        start = end + 1;
    }
    return std::nullopt;
}

// Expects a path whose links are already resolved. The slash in the second test demands the exact
// file name, so "/bin/myoskel" does not match.
bool VessraCLIClient::looksLikeOskelStub(std::string_view resolvedPath)
{
    return resolvedPath.find("Oskel.app") != std::string_view::npos || resolvedPath.ends_with("/oskel");
}

// Looks at the output before the error: blank output and output that does not start like JSON get
// their own messages, whatever the decoder reported. With quoteOutput false, the text of the
// output is left out.
std::string VessraCLIClient::diagnose(const VessraDecodingError& error, std::string_view output, bool quoteOutput)
{
    const std::string trimmed = PlatformKit::trimWhitespaceAndNewlines(output);
    if (trimmed.empty()) {
        return "vessra 가 빈 응답을 돌려줬습니다.";
    }
    // Only the first character is tested, so broken JSON such as "{abc" passes on and is described
    // by its dataCorrupted error below.
    if (!trimmed.starts_with('{') && !trimmed.starts_with('[')) {
        if (!quoteOutput) {
            return "vessra 응답이 JSON 이 아닙니다.";
        }
        return "vessra 응답이 JSON 이 아닙니다: " + PlatformKit::graphemePrefix(trimmed, quotedOutputLength);
    }
    std::string detail;
    switch (error.kind()) {
    case VessraDecodingError::Kind::keyNotFound:
        detail = "응답에 '" + error.subject() + "' 키가 없습니다";
        break;
    case VessraDecodingError::Kind::typeMismatch:
        detail = "'" + error.pathText() + "' 의 타입이 " + error.subject() + " 와 다릅니다";
        break;
    case VessraDecodingError::Kind::valueNotFound:
        detail = "'" + error.pathText() + "' 값이 비었습니다";
        break;
    case VessraDecodingError::Kind::dataCorrupted:
        detail = error.what();
        break;
    }
    return detail + std::string(modelMismatchHint) + std::string(reinstallHint);
}

// Every request passes through here. What the runner throws is not translated, so callers can see
// other exceptions than VessraClientError.
CommandKit::CommandResult VessraCLIClient::run(const std::vector<std::string>& arguments, std::optional<double> timeout)
{
    return m_runner.run(m_executablePath, arguments, timeout);
}

template <typename T>
std::vector<T> VessraCLIClient::list(const std::vector<std::string>& arguments)
{
    const CommandKit::CommandResult result = run(arguments, listTimeout);
    if (result.exitCode != 0) {
        // Only the error stream is used for the message, with a fixed text when it is blank.
        throw VessraClientError::commandFailed(result.exitCode, firstNonBlank({result.stderr}, "응답 없음"));
    }
    return decodeOutput(
        result.stdout, [](const nlohmann::json& value) { return VessraJSON::decode<std::vector<T>>(value); }, true);
}

std::vector<VessraTenantSummary> VessraCLIClient::tenants()
{
    return list<VessraTenantSummary>({"tenant", "list", "--json"});
}

std::vector<VessraAgentSummary> VessraCLIClient::agents()
{
    return list<VessraAgentSummary>({"agent", "list", "--json"});
}

std::vector<VessraCard> VessraCLIClient::credentials()
{
    // Cards of all tenants are requested, since ownerTenantID must find a card before its tenant
    // is known.
    return list<VessraCard>({"credential", "list", "--tenant", "all", "--json"});
}

VessraAccessCheck VessraCLIClient::check(const VessraCredentialContext& context)
{
    std::vector<std::string> arguments = contextArguments("check", context);
    arguments.emplace_back("--json");
    const CommandKit::CommandResult result = run(arguments, checkTimeout);
    // The denial code is let through because the output then still carries the answer, including
    // the reason that gate shows.
    if (result.exitCode != 0 && result.exitCode != deniedExitCode) {
        throw VessraClientError::commandFailed(result.exitCode,
                                               firstNonBlank({result.stderr, result.stdout}, "응답 없음"));
    }
    VessraAccessCheck answer = decodeOutput(
        result.stdout, [](const nlohmann::json& value) { return VessraJSON::decode<VessraAccessCheck>(value); }, true);
    // An answer that contradicts the exit code is rejected rather than believed. The opposite
    // case, exit code 0 with allowed false, is an ordinary refusal.
    if (result.exitCode == deniedExitCode && answer.allowed) {
        throw VessraClientError::invalidResponse("권한 거부 exit code가 허용 응답과 충돌합니다.");
    }
    return answer;
}

VessraSecret VessraCLIClient::fetch(const VessraCredentialContext& context)
{
    std::vector<std::string> arguments = contextArguments("fetch", context);
    arguments.emplace_back("--json");
    const CommandKit::CommandResult result = run(arguments, fetchTimeout);
    if (result.exitCode != 0) {
        // Standard output is not used for the message, unlike in check and use, because for this
        // request it may contain the secret.
        throw VessraClientError::commandFailed(result.exitCode, firstNonBlank({result.stderr}, "권한 거부 또는 응답 없음"));
    }
    // The output holds the secret: its diagnosis must not quote it.
    FetchPayload payload = decodeOutput(result.stdout, readFetchPayload, false);
    return VessraSecret{
        .credentialID = std::move(payload.credentialID),
        .credentialName = std::move(payload.credentialName),
        .username = std::move(payload.username),
        .value = std::move(payload.value),
    };
}

VessraUseResult VessraCLIClient::use(const VessraCredentialContext& context, const std::vector<std::string>& command,
                                     std::optional<double> timeout)
{
    // Checked before anything runs, as the helper would otherwise get a "--" with nothing behind
    // it.
    if (command.empty()) {
        throw VessraClientError::invalidResponse("command 가 비어 있습니다");
    }
    std::vector<std::string> arguments = contextArguments("use", context);
    // Ends the helper's own options, so that a command's "--json" or "--agent" belongs to the
    // command.
    arguments.emplace_back("--");
    arguments.insert(arguments.end(), command.begin(), command.end());
    const CommandKit::CommandResult result = run(arguments, timeout);
    // Other nonzero codes are the command's own outcome and are returned, not thrown; callers look
    // at ok() or exitCode.
    if (result.exitCode == deniedExitCode) {
        throw VessraClientError::commandFailed(deniedExitCode,
                                               firstNonBlank({result.stderr, result.stdout}, "권한 거부"));
    }
    return VessraUseResult{.exitCode = result.exitCode, .stdout = result.stdout, .stderr = result.stderr};
}
