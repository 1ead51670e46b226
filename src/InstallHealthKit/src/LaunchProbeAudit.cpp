/*
 * Turns the results of trial launches into crash issues. The audit first drops probes that were
 * skipped, did not exit early or show no sign of failure, then classify searches the error output
 * for known causes and words the remedy to fit. Early exits with output it does not recognise
 * produce no issue.
 */
#include "InstallHealthKit/LaunchProbeAudit.h"

#include "PlatformKit/RegularExpression.h"

#include <algorithm>

using namespace InstallHealthKit;

namespace {

// Leading empty lines are passed over; text that is empty or holds only newlines gives an empty
// string. A line of spaces counts as non-empty.
std::string firstNonEmptyLine(std::string_view text)
{
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = std::min(text.find('\n', start), text.size());
        if (end > start) {
            return std::string(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return {};
}

bool contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

// The tests run from specific to general, and the first match decides. Moving the broad "dyld"
// test up would hide the framework name that the test before it extracts.
std::optional<HealthIssue> classify(const LaunchProbe& probe)
{
    const std::string& name = probe.name;
    const std::string& error = probe.stderr;
    const auto issue = [&](std::string detail, std::string remedy) {
        return HealthIssue(HealthIssue::Kind::fatalLaunchCrash, HealthIssue::Severity::error, probe.bundleID,
                           std::move(detail), std::move(remedy), false);
    };
    // Captures just the last path component: "from /x/Foo_Foo.bundle" gives "Foo_Foo.bundle". When
    // no such name can be read from the message, the plainer test below still catches it.
    if (const auto bundle = PlatformKit::firstCaptureGroup(R"(could not load resource bundle: from [^\n]*?([^/\s]+\.bundle))", error)) {
        return issue(name + " 실행 즉시 fatal — ZELM 리소스 번들이 .app 에 복사되지 않음:\n    " + *bundle,
                     "make-app.sh(또는 install-app.sh)에서 " + *bundle
                         + " 을 Contents/Resources/ 로 복사하도록 수정 후 재빌드·재설치.");
    }
    if (contains(error, "could not load resource bundle")) {
        return issue(name + " 실행 즉시 fatal — ZELM 리소스 번들 로드 실패:\n    " + firstNonEmptyLine(error),
                     "make-app.sh(또는 install-app.sh)에서 ZELM 리소스 번들(*.bundle)을 Contents/Resources/ 로 "
                     "복사하도록 수정 후 재빌드·재설치.");
    }
    if (const auto framework = PlatformKit::firstCaptureGroup(R"(Library not loaded: [^\n]*?([^/\s]+\.framework))", error)) {
        return issue(name + " 실행 즉시 fatal — " + *framework + " 가 .app 에 임베드되지 않음(dyld 로드 실패).",
                     "make-app.sh(또는 install-app.sh)에서 " + *framework
                         + " 를 Contents/Frameworks/ 로 복사(copy-frameworks)하도록 수정 후 재빌드·재설치.");
    }
    if (contains(error, "dyld") || contains(error, "Fatal error:")) {
        return issue(name + " 실행 즉시 fatal:\n    " + firstNonEmptyLine(error),
                     "stderr 전문을 보고 원인(ZELM 리소스·프레임워크 임베드·엔타이틀먼트 등)을 확인 후 make-app.sh·재설치.");
    }
    return std::nullopt;
}

}  // namespace

std::vector<HealthIssue> LaunchProbeAudit::audit(const std::vector<LaunchProbe>& probes) const
{
    std::vector<HealthIssue> issues;
    for (const auto& probe : probes) {
        // A missing exit code counts as failure, and so does any error output beside exit code 0;
        // only a silent exit with 0 is left out.
        const bool failed = !probe.exitCode || *probe.exitCode != 0 || !probe.stderr.empty();
        if (probe.skipped || !probe.exitedEarly || !failed) {
            continue;
        }
        if (auto issue = classify(probe)) {
            issues.push_back(std::move(*issue));
        }
    }
    // Sorted by subject, so the order does not depend on the probes except between issues with the
    // same subject, which keep probe order.
    std::stable_sort(issues.begin(), issues.end(),
                     [](const HealthIssue& a, const HealthIssue& b) { return a.subject < b.subject; });
    return issues;
}
