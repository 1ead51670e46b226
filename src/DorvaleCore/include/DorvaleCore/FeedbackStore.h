#pragma once

#include "DorvaleCore/CustomerFeedback.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace DorvaleCore {

/// The feedback folder shared with the maker's customer-support tool: one record per
/// file "<lower-case id>.json", pretty-printed with sorted keys and "/" unescaped. The
/// store keeps nothing in memory and takes no lock; a record is always written to a
/// hidden temporary file first and then moved into place, and creation never overwrites,
/// so several processes may work on one folder.
///
/// Folders the store creates get mode 0700 (an existing one is left as it is); record
/// files get 0600. A record is written only into a folder that
/// PlatformKit::ensureOwnFolder takes (another user's, or one others can write to or to
/// whose way they can, is refused: FileError). Errors: FeedbackStoreError,
/// PlatformKit::FileError, and
/// PlatformKit::JsonEncodeError for text that JSON cannot hold.
class FeedbackStore final {
public:
    explicit FeedbackStore(std::string directory);

    [[nodiscard]] const std::string& directory() const { return m_directory; }

    /// <home>/.kavrel/feedback
    [[nodiscard]] static std::string defaultDirectory(std::string_view homeDirectory);

    /// A new record from the trimmed texts (no category or sentiment, no tags, not a
    /// feature candidate, status new) under a fresh id, created with `insert`. An empty
    /// field is refused as invalidField, checked in the order slug, text, source.
    CustomerFeedback add(std::string_view slug, std::string_view text, std::string_view source) const;
    /// Creates the record's file; alreadyExists (and the stored file untouched) when it is
    /// there, also when another writer created it meanwhile.
    void insert(const CustomerFeedback& feedback) const;
    /// Creates or replaces the record's file. Members of a stored file that the record does
    /// not know (other tools' fields) are kept; the record's nine fields replace theirs.
    void upsert(const CustomerFeedback& feedback) const;
    /// notFound when there is no file; invalidData with the file name when it does not
    /// decode; FileError when it cannot be read.
    [[nodiscard]] CustomerFeedback show(std::string_view id) const;
    /// The records, by id, whose slug equals the trimmed `product` exactly (when given)
    /// and that are feature candidates (when asked). A missing folder gives an empty list
    /// and is not created; hidden entries and names not ending in ".json" (any case) are
    /// skipped; an entry that cannot be read or decoded is skipped with one line
    /// "warning: …" naming it on standard error. Throws FileError when the folder cannot
    /// be listed.
    [[nodiscard]] std::vector<CustomerFeedback> list(const std::optional<std::string>& product,
                                                     bool featureCandidateOnly) const;

    /// The path of the record with this id; invalidField("id") when it is not a UUID.
    [[nodiscard]] std::string pathOf(std::string_view id) const;

private:
    void write(const PlatformKit::JsonValue& content, const std::string& id, const std::string& target,
               bool replacing) const;
    [[nodiscard]] static CustomerFeedback load(const std::string& path);

    std::string m_directory;
};

}  // namespace DorvaleCore
