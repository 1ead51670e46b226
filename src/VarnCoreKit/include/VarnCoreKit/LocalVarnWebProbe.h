#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace VarnCoreKit {

/// The outcome of one probe request.
struct LocalVarnWebCheck {
    std::optional<int> statusCode{};          ///< absent without an HTTP response
    std::optional<std::string> errorMessage{};  ///< the failure, absent when the request completed

    /// A status from 200 to 499: something answers there.
    [[nodiscard]] bool isReachable() const { return statusCode && *statusCode >= 200 && *statusCode <= 499; }
    bool operator==(const LocalVarnWebCheck&) const = default;
};

enum class LocalVarnWebState { unknown, reachable, unavailable };

/// The probe's answer.
struct LocalVarnWebStatus {
    LocalVarnWebState state = LocalVarnWebState::unknown;
    std::optional<std::string> url{};  ///< the server that answered
    std::string message{};             ///< for the user

    /// State unknown with the localized "not checked" text; made once.
    [[nodiscard]] static const LocalVarnWebStatus& unknown();
    bool operator==(const LocalVarnWebStatus&) const = default;
};

/// Finds a web server of the store on this machine: tries the candidate base URLs in
/// order, one at a time, and reports the first that answers.
class LocalVarnWebProbe final {
public:
    /// Never throws; may be called from any thread.
    using Checker = std::function<LocalVarnWebCheck(const std::string& url)>;

    static constexpr const char* noServerMessage = "응답하는 로컬 Varn 웹을 찾지 못했습니다";

    /// The default candidates (ServiceEndpoints::varnWebCandidates) and HEAD requests.
    LocalVarnWebProbe();
    LocalVarnWebProbe(std::vector<std::string> candidates, Checker checker);

    [[nodiscard]] const std::vector<std::string>& candidates() const { return m_candidates; }

    /// Never throws. Unavailable names the last candidate that reported a failure.
    [[nodiscard]] LocalVarnWebStatus detect() const;

    /// A HEAD request with a 2-second time-out through the shared URL session.
    [[nodiscard]] static LocalVarnWebCheck check(const std::string& url);

private:
    std::vector<std::string> m_candidates;
    Checker m_checker;
};

}  // namespace VarnCoreKit
