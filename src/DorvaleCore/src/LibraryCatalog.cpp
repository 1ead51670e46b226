/*
 * Builds the library's list of applications from the folders under apps in a source checkout, or
 * from a fixed list when no checkout is found. makeDraft gathers what can be read from one folder
 * and its installed bundle; finish then asks the freshness scanner about all drafts in one batch
 * and turns them into rows. Looking up one id takes the same two steps for a single folder, trying
 * folder names before shown names. In a checkout, a folder counts as an application only if it
 * holds the package manifest. Missing or malformed files leave fields empty instead of failing the
 * listing.
 */
#include "DorvaleCore/LibraryCatalog.h"

#include "DorvaleCore/DorvalePaths.h"

#include "AppScanKit/AppScan.h"
#include "FreshnessKit/SourceFreshnessScanner.h"
#include "LocalizationKit/CLILocalization.h"
#include "PlatformKit/FileSystem.h"
#include "PlatformKit/Json.h"
#include "PlatformKit/JsonDecoder.h"
#include "PlatformKit/Text.h"
#include "PlatformKit/Unicode.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <system_error>

using namespace DorvaleCore;

namespace AppScan = AppScanKit::AppScan;
namespace fs = std::filesystem;

// What is known of a folder before its freshness is judged. Kept apart from the finished row so
// that finish can send all the folders to the scanner at once.
struct LibraryCatalog::Draft {
    std::string id;
    std::string directory;
    std::string displayName;
    // Bundle names to search the install roots for, without repeats; makeDraft puts the prettified
    // folder name here when the property list gives none.
    std::vector<std::string> names;
    std::optional<std::string> shortVer;
    std::optional<std::string> installedVersion;
    std::optional<std::string> installPath;
    bool installable = false;
    bool entitled = false;
    bool semanticUpdate = false;
    std::string summary;
    std::optional<std::string> cfBundleID;
    std::optional<std::int64_t> productId;
};

namespace {

constexpr std::string_view tarkoSuffix = "-tarko";
constexpr std::size_t readmeByteLimit = 2048;
constexpr std::size_t summaryCharacterLimit = 120;

struct FixedRow {
    const char* id;
    const char* displayName;
};
constexpr FixedRow fixedRows[] = {
    {"dorvale-tarko", "Dorvale"},
    {"pendrel-tarko", "Pendrel"},
    {"brisolt-tarko", "Brisolt"},
};

// The search goes on from the place of the cut, so text that moves into it is examined too:
// "a-tarko-tarko" becomes "a".
std::string removingAll(std::string text, std::string_view piece)
{
    for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at)) {
        text.erase(at, piece.size());
    }
    return text;
}

// Entry names of a folder in the order the file system gives them; absent with the
// reason when the folder cannot be listed.
std::optional<std::vector<std::string>> listFolder(const std::string& folder, std::string& reason)
{
    std::error_code error;
    fs::directory_iterator it(folder, error);
    std::vector<std::string> names;
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        names.push_back(it->path().filename().string());
    }
    // Reached both when the folder does not open and when reading stops midway; the names gathered
    // until then are dropped, so no caller takes a partial list for a full one.
    if (error) {
        reason = error.message();
        return std::nullopt;
    }
    return names;
}

bool holdsManifest(const std::string& dir)
{
    return PlatformKit::fileExists(PlatformKit::appendingPathComponent(dir, AppScan::packageManifestName));
}

nlohmann::json packagingPlist(const std::string& dir)
{
    auto plist = AppScan::infoPlist(dir + "/Packaging/Info.plist");
    // An empty object stands in for a missing plist or one of another shape, so callers read
    // fields from it without a check and find them absent.
    return plist && plist->is_object() ? *plist : nlohmann::json::object();
}

// The shown name of a property list: display name, else bundle name, else the folder's.
std::string shownName(const nlohmann::json& plist, const std::string& folderName)
{
    const PlatformKit::JsonDecoder fields(plist);
    if (auto name = fields.lenientString("CFBundleDisplayName")) {
        return *name;
    }
    if (auto name = fields.lenientString("CFBundleName")) {
        return *name;
    }
    return LibraryCatalog::prettify(folderName);
}

// Length of an incomplete UTF-8 sequence at the end of the bytes (0 when the last
// sequence is whole or not a sequence at all), so a cut inside a character can be undone.
std::size_t incompleteTailLength(std::string_view bytes)
{
    // At most three bytes can be an unfinished sequence, as the longest has four. With E2 82 at
    // the end the lead is found at back = 2 and expects 3, so 2 is returned; with E2 82 AC it is
    // found at back = 3 and nothing is cut.
    const std::size_t look = std::min<std::size_t>(bytes.size(), 3);
    for (std::size_t back = 1; back <= look; ++back) {
        const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if ((byte & 0xC0) == 0x80) {
            continue;  // continuation byte: keep looking for the lead
        }
        std::size_t expected = 1;
        if ((byte & 0xE0) == 0xC0) {
            expected = 2;
        } else if ((byte & 0xF0) == 0xE0) {
            expected = 3;
        } else if ((byte & 0xF8) == 0xF0) {
            expected = 4;
        }
        return expected > back ? back : 0;
    }
    return 0;
}

}  // namespace

// Only an absent list of install roots falls back to the default; an empty one is used as given.
// The default root search is stored, not run, here: repoRoot calls it each time it is asked and no
// root was forced.
LibraryCatalog::LibraryCatalog(std::optional<std::string> repoRoot,
                               std::optional<std::vector<std::string>> installRoots,
                               RootSearch rootSearch)
    : m_forcedRoot(std::move(repoRoot))
    , m_installRoots(installRoots ? std::move(*installRoots) : AppScan::installSearchRoots())
    , m_rootSearch(rootSearch ? std::move(rootSearch) : RootSearch([] { return DorvalePaths::resolvedMonorepoRoot(); }))
{
}

std::optional<std::string> LibraryCatalog::repoRoot() const
{
    return m_forcedRoot ? m_forcedRoot : m_rootSearch();
}

std::vector<VarnLibraryApp> LibraryCatalog::discover() const
{
    const auto root = repoRoot();
    if (!root) {
        return discoverInstalledOnly();
    }
    const std::string appsDir = PlatformKit::appendingPathComponent(*root, "apps");
    std::string reason;
    auto names = listFolder(appsDir, reason);
    // Unlike a missing root, an apps folder that cannot be listed is reported and gives an empty
    // list; the fixed rows are not used in its place.
    if (!names) {
        std::cerr << LocalizationKit::CLILocalization::format("LibraryCatalog.fputs",
                                                                {PlatformKit::visibleControlCharactersOnOneLine(appsDir),
                                                                 PlatformKit::visibleControlCharactersOnOneLine(reason)});
        return {};
    }
    std::sort(names->begin(), names->end());  // UTF-8 byte order is code-point order
    std::vector<Draft> drafts;
    for (const std::string& name : *names) {
        const std::string dir = PlatformKit::appendingPathComponent(appsDir, name);
        if (holdsManifest(dir)) {
            drafts.push_back(makeDraft(name, dir));
        }
    }
    return finish(drafts);
}

// Tries the text as a folder name, then with the suffix added, then as a shown name. "brisolt" is
// looked for as apps/brisolt, as apps/brisolt-tarko and last as a display name, so a folder wins
// over another application showing the same name.
std::optional<VarnLibraryApp> LibraryCatalog::discover(std::string_view id) const
{
    const std::string wanted = PlatformKit::trimWhitespaceAndNewlines(id);
    if (wanted.empty()) {
        return std::nullopt;
    }
    const auto root = repoRoot();
    if (!root) {
        for (VarnLibraryApp& row : discoverInstalledOnly()) {
            if (row.id == wanted || row.displayName == wanted) {
                return std::move(row);
            }
        }
        return std::nullopt;
    }
    const std::string appsDir = PlatformKit::appendingPathComponent(*root, "apps");
    std::vector<std::string> candidates{wanted};
    if (!wanted.ends_with(tarkoSuffix)) {
        candidates.push_back(wanted + std::string(tarkoSuffix));
    }
    for (const std::string& candidate : candidates) {
        const std::string dir = PlatformKit::appendingPathComponent(appsDir, candidate);
        if (holdsManifest(dir)) {
            auto rows = finish({makeDraft(candidate, dir)});
            return rows.empty() ? std::nullopt : std::optional<VarnLibraryApp>(std::move(rows.front()));
        }
    }
    return discoverByDisplayName(appsDir, wanted);
}

std::optional<VarnLibraryApp> LibraryCatalog::discoverByDisplayName(const std::string& appsDir,
                                                                    const std::string& displayName) const
{
    std::string reason;
    const auto names = listFolder(appsDir, reason);
    if (!names) {
        return std::nullopt;
    }
    // The first match in file system order wins; the names are not sorted here as they are in
    // discover.
    for (const std::string& name : *names) {
        const std::string dir = PlatformKit::appendingPathComponent(appsDir, name);
        if (!holdsManifest(dir)) {
            continue;
        }
        if (shownName(packagingPlist(dir), name) == displayName || name == displayName) {
            auto rows = finish({makeDraft(name, dir)});
            return rows.empty() ? std::nullopt : std::optional<VarnLibraryApp>(std::move(rows.front()));
        }
    }
    return std::nullopt;
}

std::vector<VarnLibraryApp> LibraryCatalog::discoverInstalledOnly() const
{
    std::vector<VarnLibraryApp> rows;
    for (const FixedRow& fixed : fixedRows) {
        const std::string displayName = fixed.displayName;
        // Looks for the shown name and for the id without its suffix: for "pendrel-tarko", Pendrel
        // and pendrel.
        const auto installPath =
            AppScan::installedBundlePath({displayName, removingAll(fixed.id, tarkoSuffix)}, m_installRoots);
        VarnLibraryApp row;
        row.id = fixed.id;
        row.displayName = displayName;
        row.bundleNames = {displayName};
        row.installed = installPath.has_value();
        row.installPath = installPath;
        row.summary = "catalog offline";
        rows.push_back(VarnLibraryApp::make(std::move(row), false));
    }
    return rows;
}

LibraryCatalog::Draft LibraryCatalog::makeDraft(const std::string& id, const std::string& directory) const
{
    const nlohmann::json plist = packagingPlist(directory);
    Draft draft;
    draft.id = id;
    draft.directory = directory;
    draft.productId = readProductId(directory);

    const PlatformKit::JsonDecoder fields(plist);
    // Names are kept in this order, without blanks or repeats: Foo, Foo and foo give Foo and foo,
    // since case counts.
    for (const char* key : {"CFBundleDisplayName", "CFBundleName", "CFBundleExecutable"}) {
        auto name = fields.lenientString(key);
        if (name && !name->empty() && std::find(draft.names.begin(), draft.names.end(), *name) == draft.names.end()) {
            draft.names.push_back(std::move(*name));
        }
    }
    if (draft.names.empty()) {
        draft.names.push_back(prettify(id));
    }

    draft.installPath = AppScan::installedBundlePath(draft.names, m_installRoots);
    if (draft.installPath) {
        draft.installedVersion = AppScan::string("CFBundleShortVersionString", *draft.installPath + "/Contents/Info.plist");
    }
    draft.shortVer = fields.lenientString("CFBundleShortVersionString");
    // Needs both versions: a source at 1.10 against an installed 1.9 sets it, while an equal or
    // older source, or a missing version on either side, does not.
    draft.semanticUpdate =
        draft.shortVer && draft.installedVersion && compareSemantic(*draft.shortVer, *draft.installedVersion) == 1;
    draft.displayName = shownName(plist, id);
    draft.installable = holdsManifest(directory) || PlatformKit::isDirectory(directory + "/Packaging");
    draft.entitled = draft.installable;
    draft.summary = readmeOneLine(directory);
    draft.cfBundleID = fields.lenientString("CFBundleIdentifier");
    return draft;
}

std::vector<VarnLibraryApp> LibraryCatalog::finish(const std::vector<Draft>& drafts)
{
    if (drafts.empty()) {
        return {};
    }
    namespace Scanner = FreshnessKit::SourceFreshnessScanner;
    // One target per draft in the same order, because the verdicts are matched back by index
    // below.
    std::vector<Scanner::Target> targets;
    for (const Draft& draft : drafts) {
        targets.push_back({draft.directory, draft.installPath});
    }
    const auto verdicts = Scanner::evaluateAllSync(targets, Scanner::defaultMaxConcurrent);
    std::vector<VarnLibraryApp> rows;
    for (std::size_t i = 0; i < drafts.size(); ++i) {
        const Draft& draft = drafts[i];
        VarnLibraryApp row;
        row.id = draft.id;
        row.displayName = draft.displayName;
        row.bundleNames = draft.names;
        row.sourceDirectory = draft.directory;
        row.version = draft.shortVer;
        row.installedVersion = draft.installedVersion;
        row.installed = draft.installPath.has_value();
        row.installPath = draft.installPath;
        row.installable = draft.installable;
        row.entitled = draft.entitled;
        row.versionUpdate = draft.semanticUpdate;
        row.sourceStale = i < verdicts.size() && verdicts[i].state == FreshnessKit::SourceFreshness::State::stale;
        row.summary = draft.summary;
        row.bundleIdentifier = draft.cfBundleID;
        row.productId = draft.productId;
        rows.push_back(VarnLibraryApp::make(std::move(row)));
    }
    return rows;
}

// Reads product_id inside binding from varn-product.json. Each level is checked before use, so a
// missing file, broken JSON, another shape or a fraction gives no id instead of an exception.
std::optional<std::int64_t> LibraryCatalog::readProductId(const std::string& directory)
{
    const auto text = PlatformKit::readFile(directory + "/varn-product.json");
    if (!text) {
        return std::nullopt;
    }
    const auto json = PlatformKit::parseJsonIfValid(*text);
    if (!json || !json->is_object()) {
        return std::nullopt;
    }
    const auto binding = json->find("binding");
    if (binding == json->end() || !binding->is_object()) {
        return std::nullopt;
    }
    const auto id = binding->find("product_id");
    if (id == binding->end() || !id->is_number_integer()) {
        return std::nullopt;
    }
    // The JSON library holds parsed non-negative integers as unsigned 64-bit values. One above
    // INT64_MAX, such as 9223372036854775808, would turn negative in the conversion below, so it
    // is refused.
    if (id->is_number_unsigned() && id->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
        return std::nullopt;
    }
    return id->get<std::int64_t>();
}

// "red-fox-tarko" loses the suffix and becomes "Red Fox". Empty pieces add nothing, so doubled or
// leading hyphens leave no extra spaces, and only a to z are raised.
std::string LibraryCatalog::prettify(std::string_view folderName)
{
    const std::string text = removingAll(std::string(folderName), tarkoSuffix);
    std::string result;
    std::size_t start = 0;
    while (start <= text.size()) {
        // For the last piece find gives npos, which min turns into the end of the text; start then
        // passes size and the loop stops. compareSemantic and readmeOneLine step the same way.
        const std::size_t end = std::min(text.find('-', start), text.size());
        std::string piece = text.substr(start, end - start);
        if (!piece.empty()) {
            if (piece[0] >= 'a' && piece[0] <= 'z') {
                piece[0] = static_cast<char>(piece[0] - 'a' + 'A');
            }
            if (!result.empty()) {
                result += ' ';
            }
            result += piece;
        }
        start = end + 1;
    }
    return result;
}

// Compares dot-separated numbers from the left and returns 1, 0 or -1. As numbers 10 beats 9, so
// "1.10" is above "1.9"; the shorter list is filled with zeros, so "1.2" equals "1.2.0".
int LibraryCatalog::compareSemantic(std::string_view a, std::string_view b)
{
    const auto numbers = [](std::string_view version) {
        std::vector<std::int64_t> found;
        std::size_t start = 0;
        while (start <= version.size()) {
            const std::size_t end = std::min(version.find('.', start), version.size());
            if (auto number = PlatformKit::parseDecimalInt64(version.substr(start, end - start))) {
                found.push_back(*number);
            }
            start = end + 1;
        }
        return found;
    };
    const auto left = numbers(a);
    const auto right = numbers(b);
    for (std::size_t i = 0; i < std::max(left.size(), right.size()); ++i) {
        const std::int64_t l = i < left.size() ? left[i] : 0;
        const std::int64_t r = i < right.size() ? right[i] : 0;
        if (l != r) {
            return l > r ? 1 : -1;
        }
    }
    return 0;
}

// Gives the first README line that is neither blank nor starts with '#', trimmed and cut to 120
// graphemes, looking at the first 2048 bytes only; without such a line the summary is empty.
std::string LibraryCatalog::readmeOneLine(const std::string& folder)
{
    std::ifstream file(folder + "/README.md", std::ios::binary);
    if (!file) {
        return {};
    }
    std::string bytes(readmeByteLimit, '\0');
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(file.gcount()));
    // Only a full buffer can have been cut, so a shorter file that ends in a broken character is
    // left as it is and fails the check below.
    if (bytes.size() == readmeByteLimit) {
        // The cut may split a character: only that last piece goes.
        bytes.resize(bytes.size() - incompleteTailLength(bytes));
    }
    // Decoding that changes the bytes means they are not valid UTF-8, and such a file gives no
    // summary.
    if (PlatformKit::decodeUtf8Lossy(bytes) != bytes) {
        return {};
    }
    std::size_t start = 0;
    while (start <= bytes.size()) {
        const std::size_t end = std::min(bytes.find('\n', start), bytes.size());
        std::string_view line(bytes.data() + start, end - start);
        if (end < bytes.size() && line.ends_with('\r')) {
            line.remove_suffix(1);  // a CR before the LF belongs to the line end
        }
        const auto first = line.find_first_not_of(" \t");
        if (first != std::string_view::npos) {
            // Both ends exist because first was found: "  Hi " has its first character at 2 and
            // its last at 3, so two are kept.
            line = line.substr(first, line.find_last_not_of(" \t") - first + 1);
            if (!line.starts_with('#')) {
                return PlatformKit::graphemePrefix(line, summaryCharacterLimit);
            }
        }
        start = end + 1;
    }
    return {};
}
