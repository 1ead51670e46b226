#pragma once

#include "InteropKit/Capabilities.h"
#include "InteropKit/CapabilitySearchResult.h"
#include "InteropKit/RegistryStore.h"

#include "PlatformKit/FileSystem.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace InteropKit {

/// Ranked, partly-matching search of the tool registry for a Korean or English query.
/// Safe to share between threads: one lock guards the document cache, which is rebuilt
/// only when the registry file changes (time, inode or size) or is invalidated.
class CapabilitySearcher final {
public:
    /// One searchable text of a document.
    struct Field {
        std::string field;       ///< "name", "cli", "purpose", "command.name", …
        std::string snippet;     ///< trimmed, as the manifest holds it
        std::string normalized;  ///< NFC, lower case
    };

    /// What the searcher keeps of one registered tool.
    struct SearchDocument {
        std::string name;  ///< the manifest's name; the registry key when that is empty
        std::string cli;
        std::string version;
        std::vector<Capabilities::Command> commands;
        std::vector<std::pair<std::string, std::string>> normalizedCommands;  ///< name, summary
        std::vector<Field> fields;
        std::string blob;                       ///< the normalized texts joined by "\n"
        std::unordered_set<std::string> words;  ///< the blob's runs of letters and numbers
    };

    /// A hit with how many of the required tokens it matched.
    struct Evaluation {
        CapabilitySearchHit hit;
        std::size_t matchedTokens = 0;
        std::size_t requiredTokens = 0;
    };

    /// Nothing is read until the first search.
    explicit CapabilitySearcher(RegistryStore store);
    CapabilitySearcher(const CapabilitySearcher&) = delete;
    CapabilitySearcher& operator=(const CapabilitySearcher&) = delete;

    [[nodiscard]] const RegistryStore& store() const { return m_store; }

    /// Searches the registry. Never throws: every problem is a status of the result.
    [[nodiscard]] CapabilitySearchResult search(std::string_view query) const;
    /// Empties the cache; the next search loads the registry again.
    void invalidateCache();
    /// How often the registry has been loaded (for tests and measurements).
    [[nodiscard]] std::size_t registryLoads() const;

    /// NFC, then the locale-independent lower-case mapping.
    [[nodiscard]] static std::string normalize(std::string_view text);
    /// The query split at white space, punctuation and symbols; case kept.
    [[nodiscard]] static std::vector<std::string> tokenize(std::string_view query);
    /// Whether the word occurs in the text between non-letters and non-numbers (a
    /// trailing plural "s" allowed).
    [[nodiscard]] static bool containsWord(std::string_view text, std::string_view word);
    [[nodiscard]] static SearchDocument makeDocument(const std::string& key, const Capabilities& caps);
    /// The document's hit for the tokens (each with its variants and weight); none when it
    /// matches no required token. Single ASCII characters are not required tokens.
    [[nodiscard]] static std::optional<Evaluation> evaluate(const SearchDocument& doc,
                                                            const std::vector<std::string>& tokens,
                                                            const std::vector<std::vector<std::string>>& variants,
                                                            const std::vector<double>& scale);
    /// Higher score first, then names by the current locale without case.
    [[nodiscard]] static bool ranksBefore(const CapabilitySearchHit& a, const CapabilitySearchHit& b);

private:
    using Documents = std::shared_ptr<const std::vector<SearchDocument>>;

    [[nodiscard]] Documents loadDocuments(const std::optional<PlatformKit::FileStamp>& currentStamp) const;

    RegistryStore m_store;
    mutable std::mutex m_lock;
    mutable std::optional<PlatformKit::FileStamp> m_cachedStamp;
    mutable Documents m_cachedDocs;
    mutable std::size_t m_loads = 0;
};

}  // namespace InteropKit
