/*
 * Keeps customer feedback as one JSON file per record, named after the record's UUID, in a folder
 * private to the user. add builds a record and hands it to insert, which refuses an id already on
 * disk, while upsert merges over what is stored; both end in write, which goes through a temporary
 * file and a move. show and list read back through load. The methods share only the folder path,
 * so each call works from the disk as it finds it.
 */
#include "DorvaleCore/FeedbackStore.h"

#include "DorvaleCore/FeedbackStoreError.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/JsonDecodeError.h"
#include "PlatformKit/StandardStreams.h"
#include "PlatformKit/SymbolicLink.h"
#include "PlatformKit/Text.h"
#include "PlatformKit/Uuid.h"

#include <algorithm>
#include <filesystem>

using namespace DorvaleCore;

namespace {

constexpr mode_t folderMode = 0700;
constexpr mode_t recordMode = 0600;

std::string encode(const PlatformKit::JsonValue& content)
{
    return PlatformKit::writeJson(content, {.pretty = true, .sortedKeys = true, .escapeSlashes = false});
}

// Looks only at what follows the last dot and ignores ASCII case: "a.b.JSON" passes, while "json"
// has no dot and fails.
bool hasJsonExtension(const std::string& name)
{
    const std::size_t dot = name.rfind('.');
    return dot != std::string::npos && PlatformKit::asciiLowercased(name.substr(dot + 1)) == "json";
}

}  // namespace

FeedbackStore::FeedbackStore(std::string directory)
    : m_directory(std::move(directory))
{
}

std::string FeedbackStore::defaultDirectory(std::string_view homeDirectory)
{
    return PlatformKit::appendingPathComponent(PlatformKit::appendingPathComponent(homeDirectory, ".kavrel"), "feedback");
}

// Canonical form plus lower case gives one file per UUID however its letters are cased. An id that
// is not a UUID throws here, before it can become part of a path.
std::string FeedbackStore::pathOf(std::string_view id) const
{
    const std::optional<std::string> canonical = PlatformKit::canonicalUuid(id);
    if (!canonical) {
        throw FeedbackStoreError::invalidField("id");
    }
    return PlatformKit::appendingPathComponent(m_directory, PlatformKit::asciiLowercased(*canonical) + ".json");
}

CustomerFeedback FeedbackStore::add(std::string_view slug, std::string_view text, std::string_view source) const
{
    CustomerFeedback feedback;
    feedback.id = PlatformKit::newUuidString();
    // Checked in this order, so with several blank fields the error names the first. Each tuple
    // carries a pointer to the member, which lets the loop write the trimmed value into the
    // record.
    for (const auto& [name, given, field] : {std::tuple{"slug", slug, &feedback.slug},
                                              std::tuple{"text", text, &feedback.text},
                                              std::tuple{"source", source, &feedback.source}}) {
        *field = PlatformKit::trimWhitespaceAndNewlines(given);
        if (field->empty()) {
            throw FeedbackStoreError::invalidField(name);
        }
    }
    insert(feedback);
    return feedback;
}

void FeedbackStore::insert(const CustomerFeedback& feedback) const
{
    const std::string target = pathOf(feedback.id);
    // Only an early answer: a file that appears after this look is still caught by the
    // non-replacing move in write.
    if (PlatformKit::fileExists(target)) {
        throw FeedbackStoreError::alreadyExists(feedback.id);
    }
    write(feedback.toJson(), feedback.id, target, false);
}

void FeedbackStore::upsert(const CustomerFeedback& feedback) const
{
    const std::string target = pathOf(feedback.id);
    const bool exists = PlatformKit::fileExists(target);
    PlatformKit::JsonValue content = PlatformKit::JsonValue::object();
    if (exists) {
        // Other tools add their own members to these files; replacing the record must not drop them.
        if (const auto bytes = PlatformKit::readFile(target)) {
            // Stored bytes that do not parse, or parse to something other than an object, leave
            // content empty, and the new record then replaces them whole.
            if (const auto stored = PlatformKit::parseJsonIfValid(*bytes); stored && stored->is_object()) {
                content = PlatformKit::JsonValue(*stored);
            }
        }
        // Dropped before the merge so that the new record alone decides on them: if toJson leaves
        // one out, the stored value does not come back.
        content.erase("category");
        content.erase("sentiment");
    }
    const PlatformKit::JsonValue fields = feedback.toJson();
    for (const auto& [key, value] : fields.items()) {
        content[key] = value;
    }
    write(content, feedback.id, target, exists);
}

CustomerFeedback FeedbackStore::show(std::string_view id) const
{
    const std::string path = pathOf(id);
    if (!PlatformKit::fileExists(path)) {
        throw FeedbackStoreError::notFound(std::string(id));
    }
    return load(path);
}

std::vector<CustomerFeedback> FeedbackStore::list(const std::optional<std::string>& product,
                                                  bool featureCandidateOnly) const
{
    if (!PlatformKit::fileExists(m_directory)) {
        return {};
    }
    // A product that trims to nothing still filters: it keeps only records with an empty slug. No
    // product at all means no filter.
    const std::optional<std::string> filter =
        product ? std::optional<std::string>(PlatformKit::trimWhitespaceAndNewlines(*product)) : std::nullopt;
    std::vector<CustomerFeedback> kept;
    for (const std::string& name : PlatformKit::requireDirectoryEntries(m_directory)) {
        if (name.starts_with('.') || !hasJsonExtension(name)) {
            continue;
        }
        CustomerFeedback feedback;
        try {
            feedback = load(PlatformKit::appendingPathComponent(m_directory, name));
        } catch (const std::exception& error) {
            // One bad file (another tool's, a half-copied one, a folder) must not hide the rest.
            PlatformKit::writeToStandardError(
                PlatformKit::visibleControlCharactersOnOneLine("warning: skipping feedback entry " + name + ": "
                                                               + error.what())
                + "\n");
            continue;
        }
        if ((filter && feedback.slug != *filter) || (featureCandidateOnly && !feedback.featureCandidate)) {
            continue;
        }
        kept.push_back(std::move(feedback));
    }
    std::sort(kept.begin(), kept.end(),
              [](const CustomerFeedback& a, const CustomerFeedback& b) { return a.id < b.id; });
    return kept;
}

CustomerFeedback FeedbackStore::load(const std::string& path)
{
    // A missing file becomes a FileError, undecodable content an invalidData that names just the
    // file; list turns either into a warning, show passes it on.
    const std::optional<std::string> bytes = PlatformKit::readFileIfExists(path);
    const std::string fileName = PlatformKit::lastPathComponent(path);
    if (!bytes) {
        throw PlatformKit::FileError("Cannot read " + path + ": No such file or directory",
                                     PlatformKit::FileError::Kind::notFound);
    }
    try {
        return CustomerFeedback::fromJson(PlatformKit::parseJson(*bytes));
    } catch (const PlatformKit::JsonDecodeError&) {
        throw FeedbackStoreError::invalidData(fileName);
    }
}

void FeedbackStore::write(const PlatformKit::JsonValue& content, const std::string& id, const std::string& target,
                          bool replacing) const
{
    // Shared with the support tool, never with another user: a record goes only into a
    // folder that the walk takes for ours, so what is said filed is in the user's hands.
    // The folder above it ("~/.kavrel") is made as private as the folder itself.
    PlatformKit::ensureOwnFolder(PlatformKit::deletingLastPathComponent(m_directory), folderMode);
    PlatformKit::ensureOwnFolder(m_directory, folderMode, PlatformKit::OtherOwner::refused);
    // Written in the target's own folder so that the move stays on one file system; the leading
    // dot makes list pass over it.
    const std::string temporary = PlatformKit::appendingPathComponent(m_directory, "." + PlatformKit::newUuidString() + ".tmp");
    PlatformKit::writeFileAtomically(temporary, encode(content), recordMode);
    try {
        if (replacing) {
            PlatformKit::replaceItem(temporary, target);
        } else {
            PlatformKit::moveItemWithoutReplacing(temporary, target);
        }
    } catch (const PlatformKit::FileError&) {
        // The error code overload keeps a failed clean-up from replacing the FileError being
        // handled.
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        // The move without replacing also fails when another writer got there first; that case
        // becomes alreadyExists, and other failures go on as they came.
        if (!replacing && PlatformKit::fileExists(target)) {
            throw FeedbackStoreError::alreadyExists(id);
        }
        throw;
    }
}
