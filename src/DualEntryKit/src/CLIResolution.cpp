/*
 * Finds the command-line tool, tells it from the GUI executable and learns its version. Candidate
 * paths come from fixed bin folders or from the caller, some callers add the bundle's own helper,
 * and the first path that passes isSafeCLIExecutable is taken. That check builds on
 * isGUIMasquerading, and both judge the resolved path, so a link in a bin folder is judged by what
 * it leads to. A version is read from a stamp file under the home folder; without one the tool
 * itself is run and its answer stored there for later calls.
 */
#include "DualEntryKit/CLIResolution.h"

#include "CommandKit/LaunchError.h"
#include "CommandKit/ProcessRun.h"
#include "PlatformKit/HostToolFolders.h"
#include "PackageIdentityKit/AppIdentityLocator.h"

#include "PlatformKit/Environment.h"
#include "PlatformKit/FileSystem.h"
#include "PlatformKit/Text.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

using namespace DualEntryKit;

namespace {

constexpr std::string_view executableFolder = ".app/Contents/MacOS/";
constexpr std::string_view helpersFolder = ".app/Contents/Helpers/";
constexpr double probeDeadlineSeconds = 2.0;
constexpr double probeKillAfterSeconds = 0.5;

bool contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

std::string resolved(const std::string& path)
{
    return PackageIdentityKit::AppIdentityLocator::resolveExecutable(path);
}

// Carriage returns and other white space stay. For "  1.2" and a tab, first is 2 and last is 4, so
// three characters are kept.
std::string trimSpacesAndTabs(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    // Blank text must leave here, because substr throws when it is given npos as its start.
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

}  // namespace

// Works by elimination: a missing file is no masquerade, a place in Contents/MacOS or the GUI's
// name settles it, and only a file outside Contents/Helpers is then judged by size.
bool DualEntryRules::isGUIMasquerading(const std::string& path, const DualEntryProfile& profile)
{
    if (path.empty() || !PlatformKit::pathExists(path)) {
        return false;
    }
    const std::string real = resolved(path);
    if (contains(real, executableFolder) || PlatformKit::lastPathComponent(real) == profile.guiExecutableName) {
        return true;
    }
    // Helpers leave before the size test, so a bundled tool may exceed the limit. One that bears
    // the GUI's name was already caught above.
    if (contains(real, helpersFolder)) {
        return false;
    }
    std::error_code error;
    // A size that cannot be read counts as no masquerade. The limit itself is allowed: at
    // 5'000'000, a file of 5,000,000 bytes passes and one of 5,000,001 is taken for the GUI.
    const auto size = std::filesystem::file_size(real, error);
    return !error && size > profile.maxSafeCLIBytes;
}

bool DualEntryRules::isSafeCLIExecutable(const std::string& path, const DualEntryProfile& profile)
{
    if (path.empty() || !PlatformKit::isExecutableFile(path) || isGUIMasquerading(path, profile)) {
        return false;
    }
    const std::string real = resolved(path);
    if (contains(real, helpersFolder)) {
        return true;
    }
    // Outside Helpers, a candidate other than the running file is accepted. If it is the running
    // file, the last part of the running path decides: under the GUI's name it is refused, so the
    // GUI does not pick itself as the tool.
    const std::string running = PlatformKit::currentExecutablePath();
    if (running.empty() || real != resolved(running)) {
        return true;
    }
    return PlatformKit::lastPathComponent(running) != profile.guiExecutableName;
}

std::optional<std::string> DualEntryRules::embeddedHelperURL(const DualEntryProfile& profile,
                                                             const LocalizationKit::Bundle& bundle)
{
    // The app layout is tried before a plain folder. Only executability is tested here, so callers
    // still put the result through isSafeCLIExecutable.
    for (const char* folder : {"/Contents/Helpers/", "/Helpers/"}) {
        const std::string candidate = bundle.path() + folder + profile.cliProductName;
        if (PlatformKit::isExecutableFile(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

std::vector<std::string> DualEntryRules::defaultCLICandidates(const DualEntryProfile& profile)
{
    std::vector<std::string> names = {profile.cliProductName};
    names.insert(names.end(), profile.cliAliases.begin(), profile.cliAliases.end());
    const std::string home = PlatformKit::homeDirectory();
    std::vector<std::string> candidates;
    // Order matters, as callers take the first path that passes. With one alias the list has six
    // paths: three folders for the product name, then the same three for the alias.
    for (const auto& name : names) {
        candidates.push_back(PlatformKit::HostToolFolders::cliBinPath(name));
        candidates.push_back("/usr/local/bin/" + name);
        candidates.push_back(home + "/.local/bin/" + name);
    }
    return candidates;
}

std::optional<std::string> DualEntryRules::resolveCLIPath(const DualEntryProfile& profile,
                                                          const std::optional<std::vector<std::string>>& candidates,
                                                          bool preferEmbeddedHelper,
                                                          const LocalizationKit::Bundle& bundle)
{
    // Only an absent list brings in the defaults. A given but empty one stays empty, and then just
    // the helper can be found.
    auto list = candidates ? *candidates : defaultCLICandidates(profile);
    if (const auto helper = embeddedHelperURL(profile, bundle)) {
        list.insert(preferEmbeddedHelper ? list.begin() : list.end(), *helper);
    }
    for (const auto& candidate : list) {
        if (isSafeCLIExecutable(candidate, profile)) {
            return candidate;
        }
    }
    return std::nullopt;
}

// With a profile made by DualEntryProfile::load for a tool "foo", this gives
// .foo/cli-install-version in the home folder.
std::string DualEntryRules::installStampURL(const DualEntryProfile& profile)
{
    return PlatformKit::appendingPathComponent(
        PlatformKit::appendingPathComponent(PlatformKit::homeDirectory(), profile.stampHomeRelativeDir),
        profile.stampFileName);
}

void DualEntryRules::writeInstallStamp(const DualEntryProfile& profile, const std::string& version)
{
    const std::string path = installStampURL(profile);
    PlatformKit::createDirectories(PlatformKit::deletingLastPathComponent(path));
    // The version goes first because readInstallStamp returns the first line that is neither blank
    // nor starts with "#". The second line is skipped by that rule.
    PlatformKit::writeFileAtomically(path, version + "\n# dual-entry install stamp (" + profile.cliProductName + ")");
}

std::optional<std::string> DualEntryRules::readInstallStamp(const DualEntryProfile& profile)
{
    const auto text = PlatformKit::readFile(installStampURL(profile));
    // A stamp that is not text is no stamp: its bytes would become the shown version.
    if (!text || !PlatformKit::isValidUtf8(*text)) {
        return std::nullopt;
    }
    std::size_t start = 0;
    while (start < text->size()) {
        // A last line without a line feed makes find return npos, which min turns into the text's
        // size. For "1.4.2" followed by a line feed, end is 5 and the line is "1.4.2".
        const auto end = std::min(text->find('\n', start), text->size());
        const std::string line = trimSpacesAndTabs(std::string_view(*text).substr(start, end - start));
        if (!line.empty() && !line.starts_with("#")) {
            return line;
        }
        start = end + 1;
    }
    return std::nullopt;
}

// An empty result means the version is unknown. A stamp wins over everything else and is returned
// even if it differs from `expected`, without starting a process.
std::string DualEntryRules::installedCLIVersion(const DualEntryProfile& profile,
                                                const std::optional<std::string>& expected, bool allowProcessProbe,
                                                const LocalizationKit::Bundle& bundle)
{
    if (auto stamped = readInstallStamp(profile); stamped && !stamped->empty()) {
        return *stamped;
    }
    if (!allowProcessProbe) {
        return "";
    }
    auto candidates = defaultCLICandidates(profile);
    if (const auto helper = embeddedHelperURL(profile, bundle)) {
        // The helper comes last here, so an installed tool is asked before the bundled one.
        candidates.push_back(*helper);
    }
    std::optional<std::string> tool;
    for (const auto& candidate : candidates) {
        if (isSafeCLIExecutable(candidate, profile)) {
            tool = candidate;
            break;
        }
    }
    if (!tool) {
        return "";
    }
    auto environment = PlatformKit::currentEnvironment();
    // The child gets this variable set to "1". If the tool's own "version" command ends up in this
    // function, it stops here instead of starting yet another process.
    if (const auto probing = environment.find(profile.versionProbeEnvKey);
        probing != environment.end() && probing->second == "1") {
        return "";  // no probe from inside a probe
    }
    environment[profile.versionProbeEnvKey] = "1";
    CommandKit::ProcessRun::Request request;
    request.executable = *tool;
    request.arguments = {"version"};
    request.environment = std::move(environment);
    request.timeout = probeDeadlineSeconds;
    request.killAfterTerminate = probeKillAfterSeconds;
    CommandKit::ProcessRun::Outcome outcome;
    // Only a failed launch becomes an empty version; other exceptions reach the caller.
    try {
        outcome = CommandKit::ProcessRun::run(request);
    } catch (const CommandKit::LaunchError&) {
        return "";
    }
    if (outcome.terminated) {
        return "";
    }
    // Output that is not UTF-8 counts as none.
    if (PlatformKit::decodeUtf8Lossy(outcome.standardOutput) != outcome.standardOutput) {
        return "";
    }
    std::string version = PlatformKit::trimWhitespaceAndNewlines(outcome.standardOutput);
    if (version.empty()) {
        return "";
    }
    // Text containing "error" is stored only if it equals `expected`, since a stamp would be
    // returned by all later calls. The text is returned either way.
    if (!contains(version, "error") || (expected && *expected == version)) {
        try {
            writeInstallStamp(profile, version);
        } catch (const std::exception&) {
            // The version is still right; only remembering it failed.
        }
    }
    return version;
}

DualEntryRules::Diagnosis DualEntryRules::diagnose(const DualEntryProfile& profile,
                                                   const std::optional<std::vector<std::string>>& candidates)
{
    Diagnosis diagnosis;
    // The loop goes on after a tool is found, so that masquerading files further down are reported
    // too. Existing files that are neither masquerading nor acceptable are passed over without an
    // issue.
    for (const auto& candidate : candidates ? *candidates : defaultCLICandidates(profile)) {
        if (!PlatformKit::pathExists(candidate)) {
            continue;
        }
        if (isGUIMasquerading(candidate, profile)) {
            diagnosis.issues.push_back("GUI masquerade: " + candidate + " → " + resolved(candidate));
        } else if (!diagnosis.path && isSafeCLIExecutable(candidate, profile)) {
            diagnosis.path = resolved(candidate);
        }
    }
    if (!diagnosis.path) {
        diagnosis.issues.emplace_back("no safe CLI on PATH — ship the app so Helpers is on PATH (not a second install-cli axis)");
    }
    diagnosis.stamp = readInstallStamp(profile);
    // One masquerading candidate is enough to make this false, even when a good tool was found
    // beside it.
    diagnosis.ok = diagnosis.path && diagnosis.issues.empty();
    return diagnosis;
}
