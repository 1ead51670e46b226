/*
 * Judges whether installed command-line tools still match their source. run() reads the JSON
 * stamps in the stamp directory in name order, asks git for the last commit that touched each
 * app's folder, hashes the source and the installed binary, and gathers the results in a Report.
 * The Report then decides between three signs in a fixed order: a replaced binary, differing
 * source hashes, and differing commits. Stamps that cannot be judged are left out, so a tool
 * missing from the result is not thereby known to be current.
 */
#include "InstallHealthKit/InstallProvenance.h"

#include "CommandKit/ProcessRun.h"

#include "PlatformKit/Environment.h"
#include "PlatformKit/FileSystem.h"
#include "PlatformKit/Json.h"
#include "PlatformKit/Sha256.h"
#include "PlatformKit/Text.h"
#include "PlatformKit/Unicode.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>

using namespace InstallHealthKit;

namespace {

constexpr double gitDeadlineSeconds = 20.0;
// Fed into every source hash, so changing this text makes all earlier recorded hashes differ.
constexpr std::string_view toolchainTag = "tarko-6.1+";
// Matched as case-sensitive suffixes of the relative path. Adding or removing one changes the hash
// of an app that has such files, even with no edit to its source.
constexpr std::array<std::string_view, 8> hashedExtensions = {".tarko", ".strings",   ".plist",         ".json",
                                                              ".xcassets", ".entitlements", ".png", ".icns"};
// These folders go into the hash of each app, after its own folder and in this order; an edit in
// one of them changes the hash of all apps.
constexpr std::array<std::string_view, 4> sharedSourceFolders = {"morvik/Sources", "ondrel/Sources", "palvion/Sources",
                                                                 "morvik-appscaffold/Sources"};

bool hasHashedExtension(std::string_view path)
{
    return std::any_of(hashedExtensions.begin(), hashedExtensions.end(),
                       [&](std::string_view extension) { return path.ends_with(extension); });
}

// A missing key and a value that is not a string both give nullopt, so callers need no type checks
// of their own.
std::optional<std::string> textMember(const nlohmann::json& object, const char* key)
{
    const auto value = object.find(key);
    if (value == object.end() || !value->is_string()) {
        return std::nullopt;
    }
    return value->get<std::string>();
}

/// What git printed, trimmed; "" when it could not start. The exit status is not looked at:
/// a failing git prints nothing, which skips the stamp.
std::string gitOutput(const std::string& gitPath, const std::vector<std::string>& arguments)
{
    const auto outcome = CommandKit::ProcessRun::runTool(gitPath, arguments, gitDeadlineSeconds);
    return outcome ? PlatformKit::trimWhitespaceAndNewlines(PlatformKit::decodeUtf8Lossy(outcome->standardOutput)) : "";
}

// Describes the latest history entry for this cli as time, last component of the repo, and caller
// cut to 70 graphemes; fields the entry lacks show as "?". No history file or no matching entry
// gives nullopt.
std::optional<std::string> lastCaller(const std::string& cli)
{
    const auto history = PlatformKit::readFile(InstallProvenance::stampDirectory() + "/history.jsonl");
    if (!history) {
        return std::nullopt;
    }
    const std::string text = PlatformKit::decodeUtf8Lossy(*history);
    // The views point into text, which must stay alive and unchanged while they are used.
    std::vector<std::string_view> lines;
    // Running to start == size takes in a last line without a newline. For "a\nb" the starts are 0
    // and 2, then 4 ends the loop; a trailing newline only adds an empty line, which is skipped
    // below.
    for (std::size_t start = 0; start <= text.size();) {
        const auto end = std::min(text.find('\n', start), text.size());
        lines.push_back(std::string_view(text).substr(start, end - start));
        start = end + 1;
    }
    // The history is appended to: the last matching line is the latest call.
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        if (line->empty()) {
            continue;
        }
        const auto entry = PlatformKit::parseJsonIfValid(*line);
        // An entry without a text "cli" yields nullopt, which is unequal to every name, so it is
        // passed over like another tool's entry.
        if (!entry || !entry->is_object() || textMember(*entry, "cli") != cli) {
            continue;
        }
        const std::string caller = textMember(*entry, "caller").value_or("?");
        const std::string installedAt = textMember(*entry, "installedAt").value_or("?");
        const std::string repo = textMember(*entry, "repo").value_or("?");
        return installedAt + " · repo=" + PlatformKit::lastPathComponent(repo) + " · "
               + PlatformKit::graphemePrefix(caller, 70);
    }
    return std::nullopt;
}

// True only on proof: a recorded hash, a binary path and a digest of the file must all be there
// and disagree. A missing or empty hash, or a binary that gives no digest, counts as not
// overwritten.
bool isOverwritten(const nlohmann::json& stamp)
{
    const auto recorded = textMember(stamp, "binarySHA256");
    const auto binary = textMember(stamp, "binaryPath");
    if (!recorded || recorded->empty() || !binary) {
        return false;
    }
    const auto digest = PlatformKit::sha256OfFile(*binary);
    // Digests are compared ignoring letter case: the installer may write either.
    return digest && PlatformKit::hexLowercase(*digest) != PlatformKit::asciiLowercased(*recorded);
}

}  // namespace

// An overwritten binary is stale whatever the source says. With both hashes known they alone
// decide, so a new commit that leaves the hashed content equal is not stale; the commits are
// compared only when a hash is missing.
bool InstallProvenance::Report::isStale() const
{
    if (overwritten) {
        return true;
    }
    if (installedSourceHash && currentSourceHash) {
        return *installedSourceHash != *currentSourceHash;
    }
    return installedCommit != currentCommit;
}

// Meant for a stale report: the last text is also what a report that is not stale would get. The
// checks follow the order of isStale, so the reason names the sign that decided.
std::string InstallProvenance::Report::reason() const
{
    if (overwritten) {
        return "제3자가 덮어씀(해시 불일치)"
               + (lastCaller ? " · 마지막 install-cli 호출: " + *lastCaller
                             : std::string(" · install-cli 이력 없음(다른 경로로 설치됨)"));
    }
    if (installedSourceHash && currentSourceHash && *installedSourceHash != *currentSourceHash) {
        return "소스 콘텐츠가 바뀜(sourceHash 불일치)";
    }
    return "소스가 더 바뀜";
}

InstallProvenance::InstallProvenance(std::string root, std::string gitPath)
    : m_root(std::move(root)), m_gitPath(std::move(gitPath))
{
}

std::string InstallProvenance::stampDirectory()
{
    return PlatformKit::appendingPathComponent(PlatformKit::homeDirectory(), ".agent-ops/install-stamps");
}

std::vector<InstallProvenance::Report> InstallProvenance::run() const
{
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(stampDirectory(), error), end; !error && entry != end;
         entry.increment(error)) {
        // Names are collected first because directory order is unspecified; sorting them below
        // gives the reports a stable order.
        names.push_back(entry->path().filename().string());
    }
    // A missing stamp directory ends here too, as does a failure halfway, so no partial list is
    // returned.
    if (error) {
        return {};
    }
    std::sort(names.begin(), names.end());
    std::vector<Report> reports;
    for (const auto& name : names) {
        if (!name.ends_with(".json")) {
            continue;
        }
        try {
            const auto text = PlatformKit::readFile(stampDirectory() + "/" + name);
            const auto stamp = text ? PlatformKit::parseJsonIfValid(*text) : std::nullopt;
            if (!stamp || !stamp->is_object()) {
                continue;
            }
            const auto cli = textMember(*stamp, "cli");
            const auto appPath = textMember(*stamp, "appPath");
            const auto appCommit = textMember(*stamp, "appCommit");
            if (!cli || !appPath || !appCommit || !PlatformKit::fileExists(m_root + "/" + *appPath)) {
                continue;
            }
            // The path after "--" limits the log to commits that touched this app, so commits
            // elsewhere in the repository do not change the answer.
            const std::string current =
                gitOutput(m_gitPath, {"-C", m_root, "log", "-1", "--format=%H", "--", *appPath});
            if (current.empty()) {
                continue;
            }
            Report report{*cli, *appPath, *appCommit, current, isOverwritten(*stamp),
                          textMember(*stamp, "sourceHash"), sourceHash(*appPath, m_root), std::nullopt};
            // The history is read only for an overwritten binary, the one case in which reason()
            // uses it.
            if (report.overwritten) {
                report.lastCaller = lastCaller(*cli);
            }
            reports.push_back(std::move(report));
        } catch (const std::exception&) {
            // A stamp that cannot be judged is left out, as an unreadable one is.
        }
    }
    return reports;
}

// Hashes the digests of the app's source files, then those of the shared folders, the two
// Package.resolved files and the toolchain tag. The order of feeding is part of the result, so
// reordering these steps changes every hash and breaks comparison with recorded ones.
std::optional<std::string> InstallProvenance::sourceHash(const std::string& appPath, const std::string& root)
try {
    PlatformKit::Sha256 overall;
    int hashed = 0;
    const auto feedFile = [&](const std::string& path) {
        // A path without a digest adds nothing and is not counted, which makes an absent
        // Package.resolved harmless.
        if (const auto digest = PlatformKit::sha256OfFile(path)) {
            overall.update(*digest);
            ++hashed;
        }
    };
    std::vector<std::string> folders = {appPath};
    folders.insert(folders.end(), sharedSourceFolders.begin(), sharedSourceFolders.end());
    for (const auto& folder : folders) {
        const std::string base = root + "/" + folder;
        if (!PlatformKit::fileExists(base)) {
            continue;
        }
        std::vector<std::string> entries;
        std::error_code error;
        std::filesystem::recursive_directory_iterator walk(base, std::filesystem::directory_options::skip_permission_denied,
                                                           error);
        for (std::filesystem::recursive_directory_iterator end; !error && walk != end; walk.increment(error)) {
            const std::string relative = walk->path().lexically_relative(base).string();
            if (hasHashedExtension(relative)) {
                entries.push_back(folder + "/" + relative);
            }
        }
        if (error) {
            continue;  // the folder could not be enumerated
        }
        // The walk order is unspecified; without the sort the same files could hash differently on
        // two machines.
        std::sort(entries.begin(), entries.end());
        for (const auto& entry : entries) {
            feedFile(root + "/" + entry);  // a folder such as an asset catalogue reads as nothing
        }
    }
    feedFile(root + "/" + appPath + "/Package.resolved");
    feedFile(root + "/morvik/Package.resolved");
    overall.update(toolchainTag);
    // With no file read, only the tag would have been hashed, giving unrelated empty trees the
    // same value.
    if (hashed < 1) {
        return std::nullopt;
    }
    return PlatformKit::hexLowercase(overall.finish());
} catch (const std::exception&) {
    return std::nullopt;  // the digest library failed; no hash rather than a wrong one
}
