/*
 * Prepares the arguments for a stale-source query and extracts catalog IDs from the output. The
 * output passes through three steps: the first JSON value is located, row names are collected from
 * it, and each name gets a suffix if it lacks one. Output that cannot be used gives an empty list,
 * not an error.
 */
#include "DorvaleCore/StaleSourceIDs.h"

#include "PlatformKit/Json.h"
#include "PlatformKit/Text.h"

using namespace DorvaleCore;

namespace {

// Just past the bracket that closes the value the text starts with; bracket kinds are
// not paired, only counted. Absent when the text ends first.
std::optional<std::size_t> matchingJSONEnd(std::string_view text)
{
    // The text must start with an opening bracket, so depth is at least 1 from the first character
    // on. For {"a":[1]} done, depth goes 1, 2, 1 and the final brace returns 9.
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Brackets inside strings do not count, and an escaped quote does not end the string.
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            if (depth == 1) {
                return i + 1;
            }
            --depth;
        } else if (c == '"') {
            inString = true;
        }
    }
    return std::nullopt;
}

// An empty array passes, while a single element of another type rejects the whole array.
bool isArrayOfObjects(const nlohmann::json& value)
{
    if (!value.is_array()) {
        return false;
    }
    for (const auto& element : value) {
        if (!element.is_object()) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::vector<std::string> StaleSourceIDs::pathCLIHealthArguments(const std::optional<std::string>& repoRoot)
{
    std::vector<std::string> arguments{"stale-source", "--json"};
    // Trimming only decides whether the path is blank; a path that is not blank is passed on
    // exactly as given.
    if (repoRoot && !PlatformKit::trimWhitespaceAndNewlines(*repoRoot).empty()) {
        arguments.emplace_back("--repo");
        arguments.push_back(*repoRoot);
    }
    return arguments;
}

std::vector<std::string> StaleSourceIDs::catalogIDs(std::string_view stdoutBytes)
{
    std::vector<std::string> ids = names(stdoutBytes);
    for (std::string& id : ids) {
        // So "foo" becomes "foo-tarko", while "foo-ios" stays as it is. Order and duplicates are
        // kept.
        if (!id.ends_with("-tarko") && !id.ends_with("-ios")) {
            id += "-tarko";
        }
    }
    return ids;
}

std::vector<std::string> StaleSourceIDs::names(std::string_view bytes)
{
    const auto value = firstJSONValue(bytes);
    if (!value) {
        return {};
    }
    // Points into the parsed value, so it is valid only while that value lives. Rows come from a
    // top-level array or from the "result" array of an object.
    const nlohmann::json* rows = nullptr;
    if (isArrayOfObjects(*value)) {
        rows = &*value;
    } else if (value->is_object()) {
        const auto result = value->find("result");
        if (result != value->end() && isArrayOfObjects(*result)) {
            rows = &*result;
        }
    }
    std::vector<std::string> found;
    if (rows == nullptr) {
        return found;
    }
    for (const auto& row : *rows) {
        const auto name = row.find("name");
        if (name != row.end() && name->is_string() && !name->get<std::string>().empty()) {
            found.push_back(name->get<std::string>());
        }
    }
    return found;
}

std::optional<nlohmann::json> StaleSourceIDs::firstJSONValue(std::string_view bytes)
{
    // Lossy decoding alters malformed UTF-8, so any difference means the input is rejected as a
    // whole.
    if (PlatformKit::decodeUtf8Lossy(bytes) != bytes) {
        return std::nullopt;
    }
    const std::size_t start = bytes.find_first_of("{[");
    if (start == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view text = bytes.substr(start);
    if (auto whole = PlatformKit::parseJsonIfValid(text)) {
        return whole;
    }
    // Parsing the whole remainder fails when other text follows the JSON, so the value is cut at
    // its closing bracket and parsed alone. Mismatched bracket kinds pass the count but fail this
    // second parse.
    const auto end = matchingJSONEnd(text);
    if (!end) {
        return std::nullopt;
    }
    return PlatformKit::parseJsonIfValid(text.substr(0, *end));
}
