#pragma once

#include "DorvaleViewRules/TextLookup.h"

#include <map>
#include <string>

namespace RuleTexts {

/// A lookup over a fixed table that, like the real one, gives the key for a missing text.
inline DorvaleViewRules::TextLookup table(std::map<std::string, std::string> texts)
{
    return [texts = std::move(texts)](const std::string& key) {
        const auto found = texts.find(key);
        return found == texts.end() ? key : found->second;
    };
}

}  // namespace RuleTexts
