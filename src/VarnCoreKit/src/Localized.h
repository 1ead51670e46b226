#pragma once

#include <string>
#include <vector>

// The module's texts by localization key, in the language of the user default
// "app.language" (Korean or English, else the system's).
namespace VarnCoreKit::Localized {

[[nodiscard]] std::string format(const std::string& key, const std::vector<std::string>& arguments = {});

}  // namespace VarnCoreKit::Localized
