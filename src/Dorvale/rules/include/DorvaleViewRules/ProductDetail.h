#pragma once

#include "DorvaleCore/SoftwareProductDetail.h"

#include "VarnCoreKit/InstallAsset.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The product detail sheet's rules: which tabs it offers, what the overview and the
/// Markdown sections show, the permissions values, the gallery's fallbacks and when the
/// inquiry can be sent.
namespace DorvaleViewRules::ProductDetail {

enum class Tab { overview, gallery, install, usage, permissions };
inline constexpr std::array<Tab, 5> allTabs{Tab::overview, Tab::gallery, Tab::install, Tab::usage, Tab::permissions};

[[nodiscard]] std::string_view rawValue(Tab tab);
/// Exact and case-sensitive; absent for any other text.
[[nodiscard]] std::optional<Tab> tabFromRawValue(std::string_view raw);
[[nodiscard]] std::string_view titleKey(Tab tab);
/// The tab's name for assistive technology: its title, except for the install guide,
/// whose title is also the header's install action's.
[[nodiscard]] std::string_view accessibleNameKey(Tab tab);

/// All five until a detail is loaded (also after a failed load); then the gallery only
/// with gallery items or a hero image.
[[nodiscard]] std::vector<Tab> visibleTabs(const std::optional<DorvaleCore::SoftwareProductDetail>& detail);
/// The strip (and its divider) above the tabs: a loaded detail with gallery items.
[[nodiscard]] bool showsGalleryStrip(const std::optional<DorvaleCore::SoftwareProductDetail>& detail);

/// The overview's description: the plain detail text under "detail.heading_details" when
/// it has more than 20 user-perceived characters, else the summary under
/// "detail.heading_description" (`textKey` "ProductDetailView+Content.label-2" in place
/// of an empty summary).
struct Description {
    std::string_view headingKey;
    std::string text{};           ///< product text, shown verbatim
    std::string_view textKey{};   ///< set instead of `text` for the placeholder

    bool operator==(const Description&) const = default;
};
[[nodiscard]] Description description(const DorvaleCore::SoftwareProductDetail& detail);

/// The install prompt's section: a prompt that is not the empty string (spaces count).
[[nodiscard]] bool showsInstallPrompt(const DorvaleCore::SoftwareProductDetail& detail);
/// The architecture section and its divider: notes that are not the empty string.
[[nodiscard]] bool showsArchitecture(const DorvaleCore::SoftwareProductDetail& detail);

/// A Markdown section's body: the text when it is not blank, else its empty text when
/// that is not empty, else nothing.
enum class SectionBody { markdown, emptyText, nothing };
[[nodiscard]] SectionBody sectionBody(const std::optional<std::string>& text, std::string_view emptyText);

/// The permissions tab's values; "—" stands for an absent value or an empty list.
[[nodiscard]] std::string runtimeValue(const DorvaleCore::SoftwareProductRow& row);
[[nodiscard]] std::string platformsValue(const DorvaleCore::SoftwareProductRow& row);
[[nodiscard]] std::string accessSourceValue(const DorvaleCore::SoftwareProductRow& row);
/// "ProductDetailView+Content.label-3" with a bundle, else "common.none".
[[nodiscard]] std::string_view bundleValueKey(const DorvaleCore::SoftwareProductRow& row);
/// "· <label> (<platform>): <path>".
[[nodiscard]] std::string installAssetLine(const VarnCoreKit::InstallAsset& asset);

/// The gallery tab: "detail.no_images" with neither items nor hero bytes.
[[nodiscard]] bool galleryShowsNoImages(const DorvaleCore::SoftwareProductDetail& detail);
/// The lightbox title: the caption when present (even empty), else the path.
[[nodiscard]] std::string galleryTitle(const DorvaleCore::ProductGalleryItem& item);
/// The strip shows a caption only when present and not empty; the grid whenever present.
[[nodiscard]] bool stripShowsCaption(const DorvaleCore::ProductGalleryItem& item);
[[nodiscard]] bool gridShowsCaption(const DorvaleCore::ProductGalleryItem& item);

/// The inquiry's send button: not while sending, and not for a text that is blank once
/// trimmed (the text itself is sent untrimmed).
[[nodiscard]] bool canSendInquiry(std::string_view text, bool sending);

}  // namespace DorvaleViewRules::ProductDetail
