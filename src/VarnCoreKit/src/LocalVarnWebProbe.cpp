/*
 * Finds a local web server by trying candidate addresses in order and reports the first that is
 * reachable. The detect method passes each candidate to a replaceable checker, by default check,
 * which sends a HEAD request and turns every outcome into a result. If none is reachable, the
 * status carries the last error text seen.
 */
#include "VarnCoreKit/LocalVarnWebProbe.h"

#include "VarnCoreKit/ServiceEndpoints.h"

#include "Localized.h"

#include "PlatformKit/URLSession.h"

using namespace VarnCoreKit;

const LocalVarnWebStatus& LocalVarnWebStatus::unknown()
{
    // Built once, on the first call, so the returned reference stays valid and the message keeps
    // the wording chosen then.
    static const LocalVarnWebStatus status{.state = LocalVarnWebState::unknown,
                                           .message = Localized::format("session.msg.not_checked")};
    return status;
}

LocalVarnWebProbe::LocalVarnWebProbe()
    : LocalVarnWebProbe(ServiceEndpoints::varnWebCandidates(), check)
{
}

LocalVarnWebProbe::LocalVarnWebProbe(std::vector<std::string> candidates, Checker checker)
    : m_candidates(std::move(candidates))
    , m_checker(std::move(checker))
{
}

LocalVarnWebCheck LocalVarnWebProbe::check(const std::string& url)
{
    try {
        const PlatformKit::DataResponse answer = PlatformKit::URLSession::shared().data(
            PlatformKit::URLRequest{.method = "HEAD", .url = url, .timeout = ServiceEndpoints::probeTimeout,
                                    .resourceTimeout = ServiceEndpoints::probeTimeout});
        // Neither a status nor an error is set here, so detect keeps the message it already has.
        if (!answer.response) {
            return {};
        }
        // Any status code is passed on, error codes included; isReachable judges it.
        return LocalVarnWebCheck{.statusCode = answer.response->statusCode};
    } catch (const std::exception& error) {
        // A failure becomes a result instead of leaving the loop in detect, so the next candidate
        // is still tried.
        return LocalVarnWebCheck{.errorMessage = error.what()};
    }
}

LocalVarnWebStatus LocalVarnWebProbe::detect() const
{
    std::string lastMessage = noServerMessage;
    for (const std::string& candidate : m_candidates) {
        const LocalVarnWebCheck result = m_checker(candidate);
        if (result.isReachable()) {
            // The message dereferences statusCode, so isReachable may hold only when a code is
            // set.
            return LocalVarnWebStatus{
                .state = LocalVarnWebState::reachable,
                .url = candidate,
                .message = Localized::format("LocalVarnWebProbe.message", {candidate, std::to_string(*result.statusCode)}),
            };
        }
        // The address is put in front because only the last failure survives the loop.
        if (result.errorMessage && !result.errorMessage->empty()) {
            lastMessage = candidate + ": " + *result.errorMessage;
        }
    }
    return LocalVarnWebStatus{.state = LocalVarnWebState::unavailable, .message = lastMessage};
}
