/*
 * Works out what a product's detail page shows: its tabs, the description, the fallback for each
 * missing value and whether a section or caption appears. The functions are independent questions
 * about one product and keep no state. Most answer with a text key for the caller to look up or
 * with a ready string, and absent optional values become a dash, a different key or a false
 * answer.
 */
#include "DorvaleViewRules/ProductDetail.h"

#include "PlatformKit/Text.h"
#include "PlatformKit/Unicode.h"

using namespace DorvaleViewRules;
using DorvaleCore::ProductGalleryItem;
using DorvaleCore::SoftwareProductDetail;
using DorvaleCore::SoftwareProductRow;

namespace {

constexpr const char* dash = "—";

// Text made only of spaces and line breaks counts as blank, for sectionBody() and canSendInquiry()
// alike.
bool blank(std::string_view text)
{
    return PlatformKit::trimWhitespaceAndNewlines(text).empty();
}

}  // namespace

std::string_view ProductDetail::rawValue(Tab tab)
{
    switch (tab) {
    case Tab::overview:
        return "overview";
    case Tab::gallery:
        return "gallery";
    case Tab::install:
        return "install";
    case Tab::usage:
        return "usage";
    case Tab::permissions:
        return "permissions";
    }
    return "";
}

// Searches through rawValue() instead of keeping a second table, so the two directions can't drift
// apart. The match is exact and case-sensitive, and a tab missing from allTabs can't be found.
std::optional<ProductDetail::Tab> ProductDetail::tabFromRawValue(std::string_view raw)
{
    for (const Tab tab : allTabs) {
        if (rawValue(tab) == raw) {
            return tab;
        }
    }
    return std::nullopt;
}

std::string_view ProductDetail::titleKey(Tab tab)
{
    switch (tab) {
    case Tab::overview:
        return "ProductDetailView.return";
    case Tab::gallery:
        return "detail.gallery";
    case Tab::install:
        return "action.install";
    case Tab::usage:
        return "ProductDetailView+Content.title-2";
    case Tab::permissions:
        return "ProductDetailView.return-3";
    }
    return "";
}

std::string_view ProductDetail::accessibleNameKey(Tab tab)
{
    return tab == Tab::install ? "detail.install_guide" : titleKey(tab);
}

std::vector<ProductDetail::Tab> ProductDetail::visibleTabs(const std::optional<SoftwareProductDetail>& detail)
{
    // Until the detail is there, the full set of tabs is given, the gallery included; it can drop
    // out once the detail shows that there are no images.
    if (!detail) {
        return {allTabs.begin(), allTabs.end()};
    }
    std::vector<Tab> tabs{Tab::overview};
    if (!detail->copy.gallery.empty() || detail->heroImageData) {
        tabs.push_back(Tab::gallery);
    }
    tabs.insert(tabs.end(), {Tab::install, Tab::usage, Tab::permissions});
    return tabs;
}

bool ProductDetail::showsGalleryStrip(const std::optional<SoftwareProductDetail>& detail)
{
    // Looks only at the gallery items: a product with just a hero image gets the gallery tab from
    // visibleTabs() but no strip.
    return detail && !detail->copy.gallery.empty();
}

ProductDetail::Description ProductDetail::description(const SoftwareProductDetail& detail)
{
    const std::optional<std::string> plain = detail.detailPlainText();
    // The plain text must be longer than 20 graphemes: at exactly 20 the summary is used instead.
    // Graphemes count what a reader sees as one character, so an accented letter stored as two
    // code points counts once.
    if (plain && PlatformKit::graphemeCount(*plain) > 20) {
        return {"detail.heading_details", *plain};
    }
    if (detail.row.summary.empty()) {
        // With no summary either, the text stays empty and the third member carries a key for a
        // placeholder.
        return {"detail.heading_description", {}, "ProductDetailView+Content.label-2"};
    }
    return {"detail.heading_description", detail.row.summary};
}

bool ProductDetail::showsInstallPrompt(const SoftwareProductDetail& detail)
{
    return detail.copy.installPrompt && !detail.copy.installPrompt->empty();
}

bool ProductDetail::showsArchitecture(const SoftwareProductDetail& detail)
{
    return detail.copy.architectureMarkdown && !detail.copy.architectureMarkdown->empty();
}

ProductDetail::SectionBody ProductDetail::sectionBody(const std::optional<std::string>& text, std::string_view emptyText)
{
    if (text && !blank(*text)) {
        return SectionBody::markdown;
    }
    // Blank text is treated like absent text, so whether the section shows a placeholder or
    // nothing depends on the caller passing an emptyText.
    return emptyText.empty() ? SectionBody::nothing : SectionBody::emptyText;
}

std::string ProductDetail::runtimeValue(const SoftwareProductRow& row)
{
    return row.runtime.value_or(dash);
}

std::string ProductDetail::platformsValue(const SoftwareProductRow& row)
{
    if (row.platforms.empty()) {
        return dash;
    }
    std::string joined;
    for (const std::string& platform : row.platforms) {
        // The separator goes in only once something has been joined: "A" and "B" give "A, B", with
        // no comma in front.
        joined += (joined.empty() ? "" : ", ") + platform;
    }
    return joined;
}

std::string ProductDetail::accessSourceValue(const SoftwareProductRow& row)
{
    return row.accessSource.value_or(dash);
}

std::string_view ProductDetail::bundleValueKey(const SoftwareProductRow& row)
{
    return row.bundleAvailable ? "ProductDetailView+Content.label-3" : "common.none";
}

std::string ProductDetail::installAssetLine(const VarnCoreKit::InstallAsset& asset)
{
    return "· " + asset.label + " (" + asset.platform + "): " + asset.path;
}

bool ProductDetail::galleryShowsNoImages(const SoftwareProductDetail& detail)
{
    // Must stay the exact opposite of the gallery condition in visibleTabs(), or a visible gallery
    // tab and its no-images notice would disagree.
    return detail.copy.gallery.empty() && !detail.heroImageData;
}

std::string ProductDetail::galleryTitle(const ProductGalleryItem& item)
{
    return item.caption.value_or(item.path);
}

bool ProductDetail::stripShowsCaption(const ProductGalleryItem& item)
{
    return item.caption && !item.caption->empty();
}

bool ProductDetail::gridShowsCaption(const ProductGalleryItem& item)
{
    // Asks only whether a caption is present, so an empty one counts here but not in
    // stripShowsCaption().
    return item.caption.has_value();
}

bool ProductDetail::canSendInquiry(std::string_view text, bool sending)
{
    return !sending && !blank(text);
}
