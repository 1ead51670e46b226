/*
 * Offers the service's status, its doctor report and the filing of customer feedback as plugin
 * actions. Execute turns "key=value" arguments into a map, picks a branch by the action's name and
 * answers with a flat map of values. Status and doctor make no use of the arguments.
 */
#include "DorvaleCore/DorvalePlugin.h"

#include "DorvaleCore/SupportInquiryError.h"

#include "PluginKit/PluginError.h"

#include "PlatformKit/Text.h"

#include <map>

using namespace DorvaleCore;

namespace {

std::map<std::string, std::string> payloadOf(const std::vector<std::string>& argv)
{
    std::map<std::string, std::string> payload;
    for (const std::string& argument : argv) {
        // Splits at the first equals sign, so "text=a=b" gives the value "a=b". An argument
        // without one is skipped, and a repeated key keeps its last value.
        const std::size_t equals = argument.find('=');
        if (equals != std::string::npos) {
            payload[argument.substr(0, equals)] = argument.substr(equals + 1);
        }
    }
    return payload;
}

}  // namespace

DorvalePlugin::DorvalePlugin(const DorvaleService& service, const SupportInquiryService& inquiryService)
    : m_service(service)
    , m_inquiryService(inquiryService)
{
}

// The alias that execute also accepts for submitting is not listed here.
std::vector<std::string> DorvalePlugin::actions() const
{
    return {"status", "doctor", std::string(submitAction)};
}

PluginKit::PluginValueMap DorvalePlugin::execute(const std::string& action, const std::vector<std::string>& argv)
{
    const std::map<std::string, std::string> payload = payloadOf(argv);
    if (action == "status") {
        const DorvaleStatus status = m_service.status();
        return {{"status", "ok"},
                {"phase", status.phase},
                {"summary", status.summaryLine()},
                {"installedCount", status.library.installedCount()},
                {"updateCount", status.library.updateCount()}};
    }
    if (action == "doctor") {
        const DorvaleDoctorReport report = m_service.doctor();
        // The count takes in informational findings too, so it can be above zero while the status
        // is "ok".
        return {{"status", report.ok ? "ok" : "issues_found"},
                {"phase", report.phase},
                {"issueCount", report.issues.size()}};
    }
    if (action == submitAction || action == submitAlias) {
        const auto slug = payload.find("slug");
        const auto text = payload.find("text");
        // Only an absent key fails here. "slug=" passes with an empty value and is refused below
        // as a blank slug, with a different error type.
        if (slug == payload.end() || text == payload.end()) {
            throw PluginKit::PluginError::executionFailed(id(), "Missing slug or text payload");
        }
        const auto source = payload.find("source");
        const std::string trimmedText = PlatformKit::trimWhitespaceAndNewlines(text->second);
        if (trimmedText.empty()) {
            throw SupportInquiryError::emptyText();
        }
        const std::string trimmedSlug = PlatformKit::trimWhitespaceAndNewlines(slug->second);
        if (trimmedSlug.empty()) {
            throw SupportInquiryError::emptySlug();
        }
        const CustomerFeedback record = m_inquiryService.feedback().add(
            trimmedSlug, trimmedText, source == payload.end() ? std::string("dorvale") : source->second);
        // The id goes out in lower case here but in upper case in the record's JSON, so the two
        // must be compared without regard to case.
        return {{"status", "ok"}, {"feedbackId", PlatformKit::asciiLowercased(record.id)}, {"slug", trimmedSlug}};
    }
    throw PluginKit::PluginError::actionNotFound(action, id());
}
