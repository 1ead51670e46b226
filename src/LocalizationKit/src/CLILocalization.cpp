/*
 * Looks up texts for command-line use and fills their value slots. The stored setting picks the
 * language; its table in the base bundle is asked first, then the catalog, and the key itself is
 * the last answer. While a CommandReading lives, the one-key lookup, and format through it, answer
 * from the language and table read once at its start; otherwise each call reads settings and files
 * anew. The overloads that are given a defaults key and a bundle do not use the living reading.
 */
#include "LocalizationKit/CLILocalization.h"

#include "LocalizationKit/LocalizationManager.h"
#include "LocalizationKit/PreferredLanguages.h"
#include "LocalizationKit/ResourceBundle.h"

#include <atomic>
#include <charconv>
#include <mutex>
#include <cstdint>

using namespace LocalizationKit;

namespace {

/// Stands in for "%%" while slots are found, so that "%%d" is no slot.
constexpr std::string_view percentMark = "\xEE\x80\x80";  // U+E000

constexpr std::string_view conversions = "@dDiIuUxXoOfFeEgGaAcCsSp";
// Longer modifiers stand before their own prefixes, since slotAt stops at the first that fits:
// with "l" ahead of "ll", "%lld" would show no conversion after the first "l" and not count as a
// slot.
constexpr std::string_view lengthModifiers[] = {"ll", "l", "hh", "h", "z", "t", "j", "q", "L"};

struct Slot {
    std::size_t start = 0;
    std::size_t length = 0;
    std::optional<std::string_view> position;  ///< the digits before "$"
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

/// Matches %(\d+\$)?(ll|l|hh|h|z|t|j|q|L)?[conversion] at `start`; no conversion
/// character is a digit or a modifier letter, so the first way that fits is the match.
std::optional<Slot> slotAt(std::string_view text, std::size_t start)
{
    std::size_t index = start + 1;
    std::optional<std::string_view> position;
    std::size_t digitsEnd = index;
    while (digitsEnd < text.size() && isDigit(text[digitsEnd])) {
        ++digitsEnd;
    }
    // Digits count only as a position before "$": "%2$@" gives position "2" and length 4, while
    // "%5d" is no slot because "5" is no conversion character.
    if (digitsEnd > index && digitsEnd < text.size() && text[digitsEnd] == '$') {
        position = text.substr(index, digitsEnd - index);
        index = digitsEnd + 1;
    }
    for (const auto modifier : lengthModifiers) {
        if (text.substr(index).starts_with(modifier)) {
            const std::size_t after = index + modifier.size();
            // If no conversion follows, index stays on the modifier letter and the check below
            // rejects the text.
            if (after < text.size() && conversions.find(text[after]) != std::string_view::npos) {
                index = after;
            }
            break;
        }
    }
    if (index >= text.size() || conversions.find(text[index]) == std::string_view::npos) {
        return std::nullopt;
    }
    return Slot{start, index + 1 - start, position};
}

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to)
{
    // `from` must not be empty, or the search would never advance.
    std::string out;
    std::size_t index = 0;
    while (true) {
        const std::size_t found = text.find(from, index);
        out += text.substr(index, found - index);
        if (found == std::string_view::npos) {
            return out;
        }
        out += to;
        index = found + from.size();
    }
}

}  // namespace

namespace {

/// The language the stored default picks: "ko" or "en", else the system's pick.
struct LanguageChoice {
    std::string code;
    bool systemMode = false;
};

LanguageChoice chosenLanguage(const std::string& defaultsKey, const PlatformKit::UserDefaults& userDefaults,
                              const Bundle& baseBundle)
{
    const auto stored = userDefaults.string(defaultsKey);
    // A missing setting differs from both texts, so systemMode is true and *stored is read only
    // when a value exists.
    const bool systemMode = stored != "ko" && stored != "en";
    return {systemMode ? LocalizationManager::systemLocalization(baseBundle) : *stored, systemMode};
}

std::string fromCatalog(const std::string& key, const LanguageChoice& choice,
                        const std::optional<LocalizationCatalog>& found)
{
    if (!found) {
        return key;
    }
    std::vector<std::string> codes;
    if (choice.systemMode) {
        // The catalog may hold other languages than the base bundle, so its own best fit goes
        // ahead of the code picked from that bundle.
        if (auto pick = found->systemLocalization(PreferredLanguages::current())) {
            codes.push_back(std::move(*pick));
        }
    }
    codes.push_back(choice.code);
    return found->string(key, codes).value_or(key);
}

std::optional<LocalizationCatalog> catalogOf(const CLILocalization::CatalogProvider& catalog)
{
    return catalog ? catalog() : ResourceBundle::localizationCatalog();
}

}  // namespace

// What one command needs for its lookups. The language and table are filled in by the constructor;
// the catalog waits for the first key the table lacks, as finding it by default walks the file
// system.
struct CLILocalization::CommandReading::Reading {
    LanguageChoice choice;
    StringsFile::Table table;
    CatalogProvider catalogProvider;
    std::once_flag catalogBuilt;
    std::optional<LocalizationCatalog> catalog;

    std::string string(const std::string& key)
    {
        // A text equal to its key counts as untranslated, as in the static lookup below.
        if (const auto found = table.find(key); found != table.end() && found->second != key) {
            return found->second;
        }
        // Concurrent first misses build the catalog once; the other threads wait for it here.
        std::call_once(catalogBuilt, [this] { catalog = catalogOf(catalogProvider); });
        return fromCatalog(key, choice, catalog);
    }
};

namespace {

// Borrowed pointer: the CommandReading that registered it owns the Reading and must outlive
// lookups running on other threads.
std::atomic<CLILocalization::CommandReading::Reading*> livingReading{nullptr};

}  // namespace

CLILocalization::CommandReading::CommandReading()
    : CommandReading(languageDefaultsKey, PlatformKit::UserDefaults(PlatformKit::UserDefaults::standardDomain),
                     ResourceBundle::localization())
{
}

CLILocalization::CommandReading::CommandReading(const std::string& defaultsKey,
                                                const PlatformKit::UserDefaults& userDefaults,
                                                const Bundle& baseBundle, CatalogProvider catalog)
    : m_reading(std::make_unique<Reading>())
{
    m_reading->choice = chosenLanguage(defaultsKey, userDefaults, baseBundle);
    m_reading->table = LocalizationManager::languageFolder(baseBundle, m_reading->choice.code).localizedTable();
    m_reading->catalogProvider = std::move(catalog);
    // Registered last, so that a thread loading the pointer sees a filled Reading. The exchange
    // succeeds only while none is registered.
    Reading* none = nullptr;
    if (!livingReading.compare_exchange_strong(none, m_reading.get())) {
        m_reading.reset();  // the outer reading stays in charge
    }
}

CLILocalization::CommandReading::~CommandReading()
{
    // A nested CommandReading gave up its Reading in the constructor and so leaves the outer
    // registration alone.
    if (m_reading) {
        livingReading.store(nullptr);
    }
}

std::string CLILocalization::string(const std::string& key,
                                    const std::string& defaultsKey,
                                    const PlatformKit::UserDefaults& userDefaults,
                                    const Bundle& baseBundle,
                                    const CatalogProvider& catalog)
{
    const LanguageChoice choice = chosenLanguage(defaultsKey, userDefaults, baseBundle);
    std::string answer = LocalizationManager::languageFolder(baseBundle, choice.code).localizedString(key);
    if (answer != key) {
        return answer;
    }
    return fromCatalog(key, choice, catalogOf(catalog));
}

std::string CLILocalization::string(const std::string& key)
{
    if (CommandReading::Reading* reading = livingReading.load()) {
        return reading->string(key);
    }
    const PlatformKit::UserDefaults defaults(PlatformKit::UserDefaults::standardDomain);
    return string(key, languageDefaultsKey, defaults, ResourceBundle::localization());
}

std::string CLILocalization::format(const std::string& key, const std::vector<std::string>& values)
{
    return substituteSlots(string(key), values);
}

std::string CLILocalization::text(const std::string& key,
                                  const std::string& defaultsKey,
                                  const PlatformKit::UserDefaults& userDefaults,
                                  const Bundle& baseBundle,
                                  const std::vector<std::string>& values)
{
    return substituteSlots(string(key, defaultsKey, userDefaults, baseBundle), values);
}

// Copies the template piece by piece, putting values into slots. Scanning the template rather than
// the output keeps a "%@" inside a value from being filled in turn. "%@ of %@" with the one value
// "3" gives "3 of %@": a slot without a value stays as written.
std::string CLILocalization::substituteSlots(std::string_view templateText, const std::vector<std::string>& values)
{
    const std::string marked = replaceAll(templateText, "%%", percentMark);
    std::string out;
    std::size_t copied = 0;
    std::size_t counter = 1;
    for (std::size_t index = marked.find('%'); index != std::string::npos; index = marked.find('%', index + 1)) {
        const auto slot = slotAt(marked, index);
        if (!slot) {
            continue;
        }
        std::optional<std::size_t> number;
        if (slot->position) {
            std::uint64_t parsed = 0;
            const auto [end, error] = std::from_chars(slot->position->data(), slot->position->data() + slot->position->size(), parsed);
            // A position too large for 64 bits leaves number empty, so the slot's text is kept.
            if (error == std::errc() && end == slot->position->data() + slot->position->size()) {
                number = parsed;
            }
        } else {
            number = counter;
        }
        if (number && *number >= 1 && *number <= values.size()) {
            out += std::string_view(marked).substr(copied, slot->start - copied);
            out += values[*number - 1];
            copied = slot->start + slot->length;
            // Numbered slots leave the counter alone: "%2$@ %@" with "a" and "b" gives "b a".
            if (!slot->position) {
                ++counter;
            }
        }
        // The loop's next search starts at index + 1, which is the first character after the slot.
        index = slot->start + slot->length - 1;
    }
    out += std::string_view(marked).substr(copied);
    return replaceAll(out, percentMark, "%");
}
