#pragma once

#include "DorvaleCore/DorvaleService.h"
#include "DorvaleCore/SupportInquiryService.h"

#include "PluginKit/AppPlugin.h"

#include <string>
#include <vector>

namespace DorvaleCore {

/// The hub as a plug-in: a host can ask for the status, run the doctor or file a support
/// inquiry, with "key=value" arguments (an argument without "=" is skipped; a key given
/// twice keeps its last value). Filing only stores the record: no consult room, no
/// application. Holds no state of its own; the services must outlive it.
class DorvalePlugin final : public PluginKit::AppPlugin {
public:
    static constexpr std::string_view submitAction = "dorvale.inquiry.submit";
    /// A second name of the submit action that older hosts send.
    static constexpr std::string_view submitAlias = "submitInquiry";

    DorvalePlugin(const DorvaleService& service, const SupportInquiryService& inquiryService);

    [[nodiscard]] std::string id() const override { return "dorvale"; }
    [[nodiscard]] std::string name() const override { return "Dorvale"; }
    [[nodiscard]] std::string version() const override { return "1.0.0"; }
    [[nodiscard]] std::vector<std::string> actions() const override;

    /// "status": status "ok", phase, summary, installedCount, updateCount. "doctor":
    /// status "ok" or "issues_found", phase, issueCount. The submit action: status "ok",
    /// the record's lower-case feedbackId and the trimmed slug. Throws
    /// PluginKit::PluginError (actionNotFound for any other name, names being
    /// case-sensitive; executionFailed without slug or text), SupportInquiryError (blank
    /// text, then blank slug) or the feedback store's error.
    PluginKit::PluginValueMap execute(const std::string& action, const std::vector<std::string>& argv) override;

private:
    const DorvaleService& m_service;
    const SupportInquiryService& m_inquiryService;
};

}  // namespace DorvaleCore
