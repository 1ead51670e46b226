// The render operations of LibraryController: product pages for viewing offline.
#include "VarnCoreKit/LibraryController.h"

#include "VarnCoreKit/DetailRenderer.h"
#include "VarnCoreKit/DownloadError.h"
#include "VarnCoreKit/LibraryRenderChrome.h"

#include "PlatformKit/FileSystem.h"

#include <iostream>

using namespace VarnCoreKit;

// Both page renderers take their style sheet from here, through m_cssCache. A fetch that throws is
// logged and yields an empty string, so a page is still written, only without the store's styles.
std::string LibraryController::contentCss(const std::stop_token& stop)
{
    return m_cssCache.value([this, stop] {
        try {
            return m_api->productContentCss(stop);
        } catch (const std::exception& error) {
            std::cerr << "warning: product content CSS fetch failed: " << error.what() << '\n';
            return std::string();
        }
    });
}

// Downloads each asset the mark-up names into the product's own folder and returns that folder,
// where the caller then puts its page. An exception part way leaves the assets already written in
// place.
std::string LibraryController::writeAssets(const LibraryItem& item, const std::string& markup,
                                           const std::stop_token& stop)
{
    const std::string folder = PlatformKit::standardizedPath(
        PlatformKit::appendingPathComponent(m_productsDir, std::to_string(item.id())));
    PlatformKit::createDirectories(folder);
    for (const std::string& path : DetailRenderer::extractAssetPaths(markup)) {
        // The path comes from the store's mark-up: it must not reach outside the folder,
        // judged before anything is asked of the store.
        const std::string target = PlatformKit::standardizedPath(folder + "/" + path);
        // For product 42, "img/a.png" resolves to 42/img/a.png and passes, while "../43/a.png"
        // resolves to 43/a.png beside the folder and is refused.
        if (!PlatformKit::isStrictlyInside(target, folder)) {
            throw DownloadError("unsafe asset path: " + path, DownloadError::Kind::unsafeAssetPath);
        }
        const std::string bytes = m_api->contentAsset(item.id(), path, stop);
        // An asset path may have folders of its own, such as "img" in "img/a.png", which must
        // exist before the write.
        PlatformKit::createDirectories(PlatformKit::deletingLastPathComponent(target));
        PlatformKit::writeFileAtomically(target, bytes);
    }
    return folder;
}

std::string LibraryController::renderDetail(const LibraryItem& item, std::stop_token stop)
{
    // A product without detail mark-up still gets a page, with an empty article as its body.
    const std::string markup = m_api->productDetail(item.id(), stop).detail_html.value_or("<article></article>");
    // Works on the mark-up as the store sent it; rewriting comes later, when the page is built.
    // The page is written last, so a failed asset leaves any earlier detail.html untouched.
    const std::string folder = writeAssets(item, markup, stop);
    const std::string page = std::string(R"(<!doctype html><meta charset="utf-8">)"
                                         R"(<meta name="color-scheme" content="light dark"><style>)") +
                             contentCss(stop) + "</style><style>" +
                             "@media (prefers-color-scheme: dark){:root{color-scheme:dark}"
                             "body{background:#1d1d1f;color:#ddd}}" +
                             "</style><body>" + DetailRenderer::rewrite(markup) + "</body>";
    const std::string file = folder + "/detail.html";
    PlatformKit::writeFileAtomically(file, page);
    return file;
}

// Returns nothing, and fetches nothing, for an item without thumbnail mark-up. It shares the
// product's folder with renderDetail, hence the separate file name.
std::optional<std::string> LibraryController::renderThumbnail(const LibraryItem& item, std::stop_token stop)
{
    if (!item.thumbnail_html || item.thumbnail_html->empty()) {
        return std::nullopt;
    }
    const std::string& markup = *item.thumbnail_html;
    const std::string folder = writeAssets(item, markup, stop);
    const std::string rewritten = DetailRenderer::rewrite(markup);
    // The script stands after the thumbroot element, so that element is already parsed when the
    // script runs.
    const std::string page =
        std::string(R"(<!doctype html><meta charset="utf-8">)"
                    R"(<meta name="viewport" content="width=device-width,initial-scale=1"><style>)") +
        contentCss(stop) + "</style><style>" +
        "html,body{margin:0;height:100%;overflow:hidden;background:transparent}#thumbroot{transform-origin:top left}" +
        R"(</style><body><div class="zmr2-mainimg-thumb-html" id="thumbroot">)" + rewritten + "</div><script>" +
        std::string(LibraryRenderChrome::thumbnailFitJavaScript) + "</script></body>";
    const std::string file = folder + "/thumb.html";
    PlatformKit::writeFileAtomically(file, page);
    return file;
}
