#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace DorvaleCore {

/// The hub's status sections, in their order. JSON: the case name.
enum class DorvaleSection { account, apps, store, updates };

inline constexpr std::array<DorvaleSection, 4> allDorvaleSections{DorvaleSection::account, DorvaleSection::apps,
                                                                  DorvaleSection::store, DorvaleSection::updates};

[[nodiscard]] std::string_view rawValue(DorvaleSection section);
/// Absent for a text that is not a case name.
[[nodiscard]] std::optional<DorvaleSection> sectionFromRawValue(std::string_view raw);
/// The section's title in the user's language.
[[nodiscard]] std::string title(DorvaleSection section);

}  // namespace DorvaleCore
