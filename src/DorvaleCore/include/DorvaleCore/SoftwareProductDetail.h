#pragma once

#include "DorvaleCore/ProductGalleryItem.h"
#include "DorvaleCore/SoftwareProductRow.h"

#include "VarnCoreKit/InstallAsset.h"

#include <optional>
#include <string>
#include <vector>

namespace DorvaleCore {

/// Everything the product detail sheet and the command-line product page show.
struct SoftwareProductDetail {
    /// The texts, assets and gallery.
    struct Copy {
        std::optional<std::string> detailHtml{};
        std::optional<std::string> installGuideMarkdown{};
        std::optional<std::string> usageMarkdown{};
        std::optional<std::string> architectureMarkdown{};
        std::optional<std::string> installPrompt{};
        std::vector<VarnCoreKit::InstallAsset> installAssets{};
        std::vector<ProductGalleryItem> gallery{};

        bool operator==(const Copy&) const = default;
    };

    SoftwareProductRow row{};
    std::optional<std::string> heroImageData{};
    Copy copy{};

    [[nodiscard]] const std::optional<std::string>& detailHtml() const { return copy.detailHtml; }
    [[nodiscard]] const std::optional<std::string>& installGuideMarkdown() const { return copy.installGuideMarkdown; }
    [[nodiscard]] const std::optional<std::string>& usageMarkdown() const { return copy.usageMarkdown; }
    [[nodiscard]] const std::optional<std::string>& architectureMarkdown() const { return copy.architectureMarkdown; }
    [[nodiscard]] const std::optional<std::string>& installPrompt() const { return copy.installPrompt; }
    [[nodiscard]] const std::vector<VarnCoreKit::InstallAsset>& installAssets() const { return copy.installAssets; }
    [[nodiscard]] const std::vector<ProductGalleryItem>& gallery() const { return copy.gallery; }

    /// The detail HTML as plain lines: block ends become line breaks, list items "· ",
    /// every other tag removed, six entities decoded, blank lines dropped. Absent when
    /// nothing is left.
    [[nodiscard]] std::optional<std::string> detailPlainText() const;

    bool operator==(const SoftwareProductDetail&) const = default;
};

}  // namespace DorvaleCore
