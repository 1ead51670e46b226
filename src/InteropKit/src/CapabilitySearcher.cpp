/*
 * Ranks the apps in the registry against a free-text query. search splits the query into tokens,
 * drops stopwords, gets one prepared document per app and weights each token by how few documents
 * contain it; each document is then scored field by field. Matching compares bytes against
 * normalized text, so the variants of a token have to be in that form too. The prepared documents
 * are cached under the registry file's stamp; m_lock guards that cache and the load count, and a
 * running search keeps its shared documents even if the cache is reset meanwhile.
 */
#include "InteropKit/CapabilitySearcher.h"

#include "InteropKit/QueryLexicon.h"

#include "PlatformKit/CharacterClasses.h"
#include "PlatformKit/Text.h"
#include "PlatformKit/Unicode.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

using namespace InteropKit;

namespace {

// Limits partial matches only; apps that match all the required tokens are not cut.
constexpr std::size_t partialHitLimit = 20;

struct Tier {
    std::string_view field;
    int word;
    int substring;
};

// The field strings must equal the ones makeDocument passes to add, because a field without a row
// scores 0. In each row a whole word is worth at least as much as a substring: 8 against 4 for a
// name.
constexpr Tier tiers[] = {
    {"name", 8, 4},        {"cli", 7, 3},        {"purpose", 6, 3},    {"command.name", 5, 2},
    {"command.summary", 4, 2}, {"depends.why", 2, 1}, {"depends.id", 1, 1}, {"depends.ref", 1, 1},
    {"state.what", 1, 1},  {"state.path", 1, 1},
};

int tierOf(std::string_view field, bool wordMatch)
{
    for (const Tier& tier : tiers) {
        if (tier.field == field) {
            return wordMatch ? tier.word : tier.substring;
        }
    }
    return 0;
}

bool isAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool isAsciiLetterOrDigit(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Judges a character by its first code point, so a letter followed by combining marks still counts
// as a letter.
bool isLetterOrNumber(std::string_view character)
{
    if (character.size() == 1 && static_cast<unsigned char>(character[0]) < 0x80) {
        return isAsciiLetterOrDigit(character[0]);
    }
    const char32_t first = PlatformKit::firstCodePoint(character);
    return PlatformKit::isAlphabetic(first) || PlatformKit::hasNumericType(first);
}

// Punctuation and symbols split as well as spaces: `state-path` gives two tokens, and `c++` leaves
// just `c`, which prepareEntries then drops.
bool splitsTokens(std::string_view character)
{
    const char32_t first = PlatformKit::firstCodePoint(character);
    return PlatformKit::isWhitespaceOrNewline(first) || PlatformKit::isSeparatorCategory(first) ||
           PlatformKit::isPunctuationCategory(first) || PlatformKit::isSymbolCategory(first);
}

// A lone ASCII character would turn up as a substring almost anywhere. A single non-ASCII
// character, such as one Hangul syllable, can be a word and is kept.
bool isSingleAsciiCharacter(const std::string& token)
{
    return isAscii(token) && PlatformKit::graphemeCount(token) == 1;
}

// glibc's memmem beats a first-byte scan on long texts; the blob test runs per document.
bool containsBytes(std::string_view text, std::string_view needle)
{
    return ::memmem(text.data(), text.size(), needle.data(), needle.size()) != nullptr;
}

// A query token as every document sees it.
struct Entry {
    std::string token;  // normalized
    // Not owned: it points into the caller's variants or at a static empty list, so that vector
    // must outlive the entry and must not grow meanwhile.
    const std::vector<std::string>* variants;
    double weight;
};

// The three vectors run in parallel by index. Tokens skipped here do not count as required later,
// and the index still pairs each remaining token with its own variants and weight. A missing
// weight counts as 1.0; a token without variants stays required but can match nothing.
std::vector<Entry> prepareEntries(const std::vector<std::string>& tokens,
                                  const std::vector<std::vector<std::string>>& variants, const std::vector<double>& scale)
{
    static const std::vector<std::string> none;
    std::vector<Entry> entries;
    for (std::size_t index = 0; index < tokens.size(); ++index) {
        std::string token = CapabilitySearcher::normalize(tokens[index]);
        if (token.empty() || isSingleAsciiCharacter(token)) {
            continue;
        }
        entries.push_back(Entry{std::move(token), index < variants.size() ? &variants[index] : &none,
                                index < scale.size() ? scale[index] : 1.0});
    }
    return entries;
}

// Whole-word test over ASCII text: every byte is a character (CR LF is one, but
// neither byte is a letter, so the outcome is the same).
bool containsAsciiWord(std::string_view text, std::string_view word)
{
    const auto letter = [&](std::size_t index) { return index < text.size() && isAsciiLetterOrDigit(text[index]); };
    // Steps on by one byte after a rejected hit. Looking for `log` in `blog log`, the hit at 1
    // fails because `b` precedes it, and the one at 5 passes.
    for (std::size_t position = text.find(word); position != std::string_view::npos;
         position = text.find(word, position + 1)) {
        const std::size_t end = position + word.size();
        const bool startsClean = position == 0 || !letter(position - 1);
        // A single trailing `s` is allowed as a plural: `logs` matches `log`, `logst` does not.
        // text[end] is read only after letter(end) has shown that end is inside the text.
        const bool endsClean = !letter(end) || (text[end] == 's' && !letter(end + 1));
        if (startsClean && endsClean) {
            return true;
        }
    }
    return false;
}

// Rare tokens count more. With 24 documents, a token found in up to 3 weighs 1.0, in 4 to 8 weighs
// 0.5 and in 9 or more 0.25. With only one or two documents, any token that is found gets 0.25.
double weightFor(std::size_t documentFrequency, std::size_t documentCount)
{
    const std::size_t n = std::max<std::size_t>(documentCount, 1);
    if (n >= 8 * documentFrequency) {
        return 1.0;
    }
    return n >= 3 * documentFrequency ? 0.5 : 0.25;
}

std::string count(std::size_t value)
{
    return std::to_string(value);
}

}  // namespace

CapabilitySearcher::CapabilitySearcher(RegistryStore store) : m_store(std::move(store)) {}

std::string CapabilitySearcher::normalize(std::string_view text)
{
    if (isAscii(text)) {
        return PlatformKit::asciiLowercased(text);  // already composed; only A-Z change
    }
    // Composing first turns a letter plus combining mark and its precomposed form into the same
    // bytes, which the byte searches depend on.
    return PlatformKit::lowercased(PlatformKit::precomposed(text));
}

std::vector<std::string> CapabilitySearcher::tokenize(std::string_view query)
{
    std::vector<std::string> tokens;
    std::string piece;
    const auto flush = [&] {
        std::string trimmed = PlatformKit::trimWhitespaceAndNewlines(piece);
        if (!trimmed.empty()) {
            tokens.push_back(std::move(trimmed));
        }
        piece.clear();
    };
    for (const std::string_view character : PlatformKit::graphemeClusters(query)) {
        if (splitsTokens(character)) {
            flush();
        } else {
            piece.append(character);
        }
    }
    flush();
    return tokens;
}

// Expects both arguments already normalized. ASCII text takes the byte path; other text is cut
// into clusters so that the neighbours of a hit are judged as whole characters. Both paths accept
// a plural `s`. In `작업을` the word `작업` is followed by another letter, so it is not a whole word
// and scores as a substring only.
bool CapabilitySearcher::containsWord(std::string_view text, std::string_view word)
{
    if (word.empty()) {
        return false;
    }
    std::size_t position = text.find(word);
    if (position == std::string_view::npos) {
        return false;
    }
    if (isAscii(text)) {
        return containsAsciiWord(text, word);
    }
    const std::vector<std::string_view> clusters = PlatformKit::graphemeClusters(text);
    std::vector<std::size_t> starts;
    starts.reserve(clusters.size());
    for (const std::string_view cluster : clusters) {
        starts.push_back(static_cast<std::size_t>(cluster.data() - text.data()));
    }
    // The character holding the byte at `offset`.
    const auto characterAt = [&](std::size_t offset) {
        // With starts 0, 3 and 6, offset 4 gives an upper bound at index 2 and thus cluster 1. The
        // first start is 0, so the subtraction cannot go below zero.
        const auto next = std::upper_bound(starts.begin(), starts.end(), offset);
        return static_cast<std::size_t>(next - starts.begin()) - 1;
    };
    const auto boundary = [&](std::size_t index) { return index >= clusters.size() || !isLetterOrNumber(clusters[index]); };

    while (position != std::string_view::npos) {
        const std::size_t end = position + word.size();
        const bool startsClean = position == 0 || !isLetterOrNumber(clusters[characterAt(position - 1)]);
        bool endsClean = end == text.size();
        if (!endsClean) {
            const std::size_t after = characterAt(end);
            endsClean = !isLetterOrNumber(clusters[after]) || (clusters[after] == "s" && boundary(after + 1));
        }
        if (startsClean && endsClean) {
            return true;
        }
        position = text.find(word, position + 1);
    }
    return false;
}

// Prepares one app for repeated searches: `fields` keeps each non-empty text beside its normalized
// form, `blob` joins them for quick rejection, and `words` feeds the token weights.
CapabilitySearcher::SearchDocument CapabilitySearcher::makeDocument(const std::string& key, const Capabilities& caps)
{
    SearchDocument doc;
    doc.name = caps.name.empty() ? key : caps.name;
    doc.cli = caps.cli;
    doc.version = caps.version;
    doc.commands = caps.commands;
    const auto add = [&](std::string_view field, std::string_view text) {
        std::string snippet = PlatformKit::trimWhitespaceAndNewlines(text);
        if (!snippet.empty()) {
            std::string normalized = normalize(snippet);
            doc.fields.push_back(Field{std::string(field), std::move(snippet), std::move(normalized)});
        }
    };
    add("name", caps.name);
    // A registry key that differs from the manifest's name is searchable too, with the points of a
    // name.
    if (key != caps.name) {
        add("name", key);
    }
    add("cli", caps.cli);
    std::string_view cli = caps.cli;
    // Trailing slashes would leave an empty base name; `bin/foo/` has to give `foo`. A lone `/` is
    // kept.
    while (cli.size() > 1 && cli.ends_with('/')) {
        cli.remove_suffix(1);
    }
    const std::size_t slash = cli.rfind('/');
    add("cli", slash == std::string_view::npos ? cli : cli.substr(slash + 1));
    add("purpose", caps.purpose);
    for (const Capabilities::Command& command : caps.commands) {
        add("command.name", command.name);
        add("command.summary", command.summary);
    }
    for (const Capabilities::Dependency& dependency : caps.depends) {
        add("depends.why", dependency.why);
        add("depends.id", dependency.id);
        add("depends.ref", dependency.ref);
    }
    for (const Capabilities::StateFile& file : caps.state) {
        add("state.what", file.what);
        add("state.path", file.path);
    }
    for (const Field& field : doc.fields) {
        // The newline goes before each field but the first and keeps the end of one field from
        // joining the start of the next into a false match.
        if (!doc.blob.empty() || &field != &doc.fields.front()) {
            doc.blob += '\n';
        }
        doc.blob += field.normalized;
    }
    for (const Capabilities::Command& command : caps.commands) {
        // Stays index for index with doc.commands; evaluateEntries reads both with one index.
        doc.normalizedCommands.emplace_back(normalize(command.name), normalize(command.summary));
    }
    std::string word;
    if (isAscii(doc.blob)) {
        for (const char c : doc.blob) {
            if (isAsciiLetterOrDigit(c)) {
                word += c;
            } else if (!word.empty()) {
                doc.words.insert(std::move(word));
                // A moved-from string has unspecified content, so it must be cleared before the
                // next word is collected.
                word.clear();
            }
        }
        if (!word.empty()) {
            doc.words.insert(std::move(word));
        }
        return doc;
    }
    for (const std::string_view character : PlatformKit::graphemeClusters(doc.blob)) {
        if (isLetterOrNumber(character)) {
            word.append(character);
        } else if (!word.empty()) {
            doc.words.insert(std::move(word));
            word.clear();
        }
    }
    if (!word.empty()) {
        doc.words.insert(std::move(word));
    }
    return doc;
}

// The evaluation of one document against tokens prepared once per search.
static std::optional<CapabilitySearcher::Evaluation> evaluateEntries(const CapabilitySearcher::SearchDocument& doc,
                                                                     const std::vector<Entry>& entries)
{
    // Happens when prepareEntries dropped all tokens, as for the query `c`; search then ends in
    // noMatches, not emptyQuery.
    if (entries.empty()) {
        return std::nullopt;
    }
    CapabilitySearcher::Evaluation evaluation;
    evaluation.requiredTokens = entries.size();
    std::int64_t score = 0;
    std::vector<CapabilityMatchReason> reasons;
    for (const Entry& entry : entries) {
        // Each field's text is part of the blob, so a token whose variants are all missing from it
        // can skip the field loop.
        if (std::none_of(entry.variants->begin(), entry.variants->end(),
                         [&](const std::string& variant) { return containsBytes(doc.blob, variant); })) {
            continue;
        }
        int bestTier = 0;
        int occurrences = 0;
        for (const CapabilitySearcher::Field& field : doc.fields) {
            bool substring = false;
            bool word = false;
            // A substring hit does not end the loop, since a later variant may still match as a
            // whole word and earn the higher tier.
            for (const std::string& variant : *entry.variants) {
                if (field.normalized.find(variant) != std::string::npos) {
                    substring = true;
                    if (CapabilitySearcher::containsWord(field.normalized, variant)) {
                        word = true;
                        break;
                    }
                }
            }
            if (!substring) {
                continue;
            }
            ++occurrences;
            reasons.push_back(CapabilityMatchReason{field.field, entry.token, field.snippet});
            bestTier = std::max(bestTier, tierOf(field.field, word));
        }
        if (occurrences >= 1) {
            ++evaluation.matchedTokens;
            // Occurrences are matching fields, not repeats inside one field, and those beyond the
            // third add nothing. A whole word in the name plus a hit in one other field gives 2 +
            // 8 - 1 = 9 at weight 1.0, and 2.25, rounded to 2, at weight 0.25. The next line
            // grants each matched token at least 1 point.
            const double points = entry.weight * (std::min(occurrences, 3) + bestTier - 1);
            score += std::max<std::int64_t>(static_cast<std::int64_t>(std::round(points)), 1);
        }
    }
    if (evaluation.matchedTokens == 0) {
        return std::nullopt;
    }

    std::vector<const std::string*> matchedNames;
    for (std::size_t index = 0; index < doc.commands.size(); ++index) {
        const auto& [name, summary] = doc.normalizedCommands[index];
        // One variant of one token is enough to list a command; an app matched through other
        // fields may list none.
        const bool matches = std::any_of(entries.begin(), entries.end(), [&](const Entry& entry) {
            return std::any_of(entry.variants->begin(), entry.variants->end(), [&](const std::string& variant) {
                return name.find(variant) != std::string::npos || summary.find(variant) != std::string::npos;
            });
        });
        if (matches) {
            matchedNames.push_back(&doc.commands[index].name);
        }
    }
    CapabilitySearchHit& hit = evaluation.hit;
    hit.name = doc.name;
    hit.cli = doc.cli;
    hit.version = doc.version;
    for (const Capabilities::Command& command : doc.commands) {
        if (std::any_of(matchedNames.begin(), matchedNames.end(),
                        [&](const std::string* name) { return *name == command.name; })) {
            hit.matchedCommands.push_back(CapabilityMatchedCommand{command.name, command.summary, command.json});
        }
    }
    for (CapabilityMatchReason& reason : reasons) {
        if (std::find(hit.reasons.begin(), hit.reasons.end(), reason) == hit.reasons.end()) {
            hit.reasons.push_back(std::move(reason));
        }
    }
    hit.score = score;
    return evaluation;
}

std::optional<CapabilitySearcher::Evaluation> CapabilitySearcher::evaluate(
    const SearchDocument& doc, const std::vector<std::string>& tokens,
    const std::vector<std::vector<std::string>>& variants, const std::vector<double>& scale)
{
    return evaluateEntries(doc, prepareEntries(tokens, variants, scale));
}

// Higher score first, then name. search gets the same order from document indexes, so a change
// here has to be made there and in the sort of loadDocuments.
bool CapabilitySearcher::ranksBefore(const CapabilitySearchHit& a, const CapabilitySearchHit& b)
{
    if (a.score != b.score) {
        return a.score > b.score;
    }
    return PlatformKit::localizedCaseInsensitiveCompare(a.name, b.name) < 0;
}

void CapabilitySearcher::invalidateCache()
{
    const std::lock_guard guard(m_lock);
    m_cachedStamp.reset();
    m_cachedDocs.reset();
}

std::size_t CapabilitySearcher::registryLoads() const
{
    const std::lock_guard guard(m_lock);
    return m_loads;
}

// The lock is held through the load, so searches arriving together with the same stamp wait and
// reuse one result. Without a stamp the cache is not used and the registry is read again. If
// loading throws, the earlier cache stays as it was.
CapabilitySearcher::Documents CapabilitySearcher::loadDocuments(
    const std::optional<PlatformKit::FileStamp>& currentStamp) const
{
    const std::lock_guard guard(m_lock);
    if (currentStamp && m_cachedStamp && *currentStamp == *m_cachedStamp && m_cachedDocs) {
        return m_cachedDocs;
    }
    // Raised before the store is read, so loads that throw are counted as well.
    ++m_loads;
    const Registry registry = m_store.load();
    auto docs = std::make_shared<std::vector<SearchDocument>>();
    docs->reserve(registry.apps.size());
    for (const auto& [key, caps] : registry.apps) {
        docs->push_back(makeDocument(key, caps));
    }
    // search relies on this order to break ties. The sort is stable, so equal names keep the order
    // of registry.apps.
    std::stable_sort(docs->begin(), docs->end(), [](const SearchDocument& a, const SearchDocument& b) {
        return PlatformKit::localizedCaseInsensitiveCompare(a.name, b.name) < 0;
    });
    m_cachedStamp = currentStamp;
    m_cachedDocs = std::move(docs);
    return m_cachedDocs;
}

CapabilitySearchResult CapabilitySearcher::search(std::string_view query) const
{
    const auto start = std::chrono::steady_clock::now();
    const auto elapsedMs = [&] {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    const std::string& path = m_store.fileURL();
    std::string trimmed;
    std::vector<std::string> tokens;
    std::optional<double> mTime;
    // Captures by reference, so each result reports the query, tokens and file time as far as they
    // are known at that return. Those variables sit outside the try block so that the catch
    // handler can report them too.
    const auto result = [&](CapabilitySearchStatus status, std::string message, std::vector<CapabilitySearchHit> hits,
                            std::size_t scanned) {
        return CapabilitySearchResult(status, std::move(message), trimmed, tokens, std::move(hits),
                                      static_cast<std::int64_t>(scanned), elapsedMs(),
                                      CapabilitySearchResult::Registry{path, mTime});
    };
    // Loading, indexing and scoring may throw (I/O, JSON, ICU); the search reports instead.
    try {
        trimmed = PlatformKit::trimWhitespaceAndNewlines(query);
        tokens = QueryLexicon::dropStopwords(tokenize(query));
        if (tokens.empty()) {
            return result(CapabilitySearchStatus::emptyQuery, "질의가 비어 있습니다. 예: search orchestrator 작업", {}, 0);
        }
        if (!PlatformKit::fileExists(path)) {
            return result(CapabilitySearchStatus::registryMissing,
                          "레지스트리가 없습니다: " + path + ". ship 가 앱 설치 시 capabilities 를 채웁니다.", {}, 0);
        }
        // Taken before loading: if the file changes in between, the newer content is cached under
        // the older stamp, and the next search sees a different stamp and loads again.
        const std::optional<PlatformKit::FileStamp> stamp = PlatformKit::fileStamp(path);
        if (stamp) {
            mTime = stamp->modificationTime;
        }
        const Documents docs = loadDocuments(stamp);
        const std::size_t appCount = docs->size();
        if (appCount == 0) {
            return result(CapabilitySearchStatus::registryEmpty,
                          "레지스트리가 비어 있습니다: " + path + ". 앱을 ship 하면 capabilities 가 등록됩니다.", {}, 0);
        }

        std::vector<std::vector<std::string>> variants;
        std::vector<double> weights;
        for (const std::string& token : tokens) {
            variants.push_back(QueryLexicon::variants(token));
            // Each variant and its plural, looked up in every document's word set.
            std::vector<std::string> forms;
            for (const std::string& variant : variants.back()) {
                forms.push_back(variant);
                // Mirrors the plural `s` that containsWord accepts, so a document with just `logs`
                // counts as using `log`.
                forms.push_back(variant + "s");
            }
            std::size_t frequency = 0;
            for (const SearchDocument& doc : *docs) {
                frequency += std::any_of(forms.begin(), forms.end(),
                                         [&](const std::string& form) { return doc.words.contains(form); })
                                 ? 1
                                 : 0;
            }
            weights.push_back(weightFor(frequency, appCount));
        }

        // Documents are sorted by name with the ranking's collation, so at equal scores the
        // document index orders hits as the names do, without collating again.
        struct Ranked {
            std::size_t index;
            CapabilitySearchHit hit;
        };
        // Indexes are unique, so no two entries tie and the unstable sorts below still give one
        // fixed order.
        const auto before = [](const Ranked& a, const Ranked& b) {
            return a.hit.score != b.hit.score ? a.hit.score > b.hit.score : a.index < b.index;
        };
        // Must come after the loop above: entries point into `variants`, and further push_back
        // calls could move its elements.
        const std::vector<Entry> entries = prepareEntries(tokens, variants, weights);
        std::vector<Ranked> full;
        std::vector<Ranked> partial;
        for (std::size_t index = 0; index < appCount; ++index) {
            if (auto evaluation = evaluateEntries((*docs)[index], entries)) {
                auto& list = evaluation->matchedTokens == evaluation->requiredTokens ? full : partial;
                list.push_back(Ranked{index, std::move(evaluation->hit)});
            }
        }
        const std::size_t keep = std::min(partial.size(), partialHitLimit);
        // Only the best `keep` entries need ordering before the rest is cut: 35 partial matches
        // become 20.
        std::partial_sort(partial.begin(), partial.begin() + static_cast<std::ptrdiff_t>(keep), partial.end(), before);
        partial.resize(keep);
        const bool anyFull = !full.empty();
        std::vector<Ranked> ranked = std::move(full);
        ranked.insert(ranked.end(), std::make_move_iterator(partial.begin()), std::make_move_iterator(partial.end()));
        // Sorts both groups together by score, so a partial match with a high score can come
        // before a full one.
        std::sort(ranked.begin(), ranked.end(), before);
        std::vector<CapabilitySearchHit> hits;
        hits.reserve(ranked.size());
        for (Ranked& entry : ranked) {
            hits.push_back(std::move(entry.hit));
        }

        if (anyFull) {
            // Built before hits is moved: the arguments of one call have no fixed evaluation
            // order, so the size could otherwise be read from an emptied vector.
            const std::string message = count(hits.size()) + "개 앱 · " + count(appCount) + "앱 스캔";
            return result(CapabilitySearchStatus::ok, message, std::move(hits), appCount);
        }
        if (!hits.empty()) {
            const std::string message = "모든 낱말이 걸리는 앱은 없어 **일부 낱말**로 찾았습니다 (질의: " + trimmed + ", " +
                                        count(hits.size()) + "개 · 스캔 " + count(appCount) + "앱).";
            return result(CapabilitySearchStatus::partialMatches, message, std::move(hits), appCount);
        }
        return result(CapabilitySearchStatus::noMatches,
                      "매칭 앱이 없습니다 (질의: " + trimmed + ", 스캔 " + count(appCount) + "앱).", {}, appCount);
    } catch (const std::exception& error) {
        // A failure while loading or scoring shares the registryMissing status with an absent
        // file; only the message tells them apart.
        return result(CapabilitySearchStatus::registryMissing, std::string("레지스트리를 읽지 못했습니다: ") + error.what(),
                      {}, 0);
    }
}
