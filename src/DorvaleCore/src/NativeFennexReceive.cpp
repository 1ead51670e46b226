/*
 * Offers native-app products that have no bundle of their own through their update feed instead.
 * apply picks those rows, fetches their feeds in one batch, has hit judge each answer, and marks
 * the rows whose feed gave a usable release. A feed that is missing, unsuccessful or without an
 * acceptable zip address is no error here: its row comes back as it went in.
 */
#include "DorvaleCore/NativeFennexReceive.h"

#include "DorvaleCore/ProductRuntimeKind.h"

#include "InteropKit/FennexCDNFeed.h"

#include "MarketingVersionKit/FennexAppcast.h"

#include "PlatformKit/URL.h"

using namespace DorvaleCore;

std::optional<std::string> NativeFennexReceive::appcastURL(std::string_view bundleID)
{
    const std::optional<PlatformKit::URL> url = PlatformKit::URL::parse(
        InteropKit::FennexCDNFeed::feedURL(bundleID, InteropKit::FennexCDNFeed::defaultBaseURL));
    if (!url) {
        return std::nullopt;
    }
    return url->text();
}

// A loopback address passes as well as a secure one. An address that does not parse is refused.
bool NativeFennexReceive::isAcceptedEnclosure(std::string_view url)
{
    const std::optional<PlatformKit::URL> parsed = PlatformKit::URL::parse(url);
    return parsed && parsed->isSecureOrLoopback();
}

std::optional<NativeFennexReceive::Hit> NativeFennexReceive::hit(
    std::int64_t productId, const std::string& bundleID, std::string_view appcast,
    const std::optional<PlatformKit::HTTPURLResponse>& response)
{
    if (!response || !isSuccessfulHTTP(response->statusCode)) {
        return std::nullopt;
    }
    // Only the newest release counts: when its enclosure is missing, empty or refused there is no
    // falling back to an older one.
    const std::optional<MarketingVersionKit::FennexAppcast::Release> newest =
        MarketingVersionKit::FennexAppcast::newest(appcast);
    if (!newest || !newest->enclosureURL || newest->enclosureURL->empty()
        || !isAcceptedEnclosure(*newest->enclosureURL)) {
        return std::nullopt;
    }
    return Hit{.productId = productId,
               .bundleID = bundleID,
               .zipURL = *newest->enclosureURL,
               .sizeBytes = newest->enclosureLength,
               .edSignature = newest->edSignature,
               .build = newest->build,
               .shortVersion = newest->shortVersion};
}

std::vector<SoftwareProductRow> NativeFennexReceive::apply(std::vector<SoftwareProductRow> rows,
                                                           const std::map<std::int64_t, std::string>& bundleIDs,
                                                           const AppcastFetching& fetcher)
{
    struct Candidate {
        std::int64_t productId;
        std::string bundleID;
    };
    // Both lists grow together, so an index means the same product in each. With products 1, 2 and
    // 3, where 2 has no bundle ID, urls[1] belongs to product 3.
    std::vector<Candidate> candidates;
    std::vector<std::string> urls;
    for (const SoftwareProductRow& row : rows) {
        if (row.bundleAvailable || ProductRuntime::classify(row.runtime) != ProductRuntimeKind::nativeApp) {
            continue;
        }
        const auto entry = bundleIDs.find(row.productId);
        if (entry == bundleIDs.end()) {
            continue;
        }
        if (std::optional<std::string> url = appcastURL(entry->second)) {
            candidates.push_back({row.productId, entry->second});
            urls.push_back(std::move(*url));
        }
    }
    if (candidates.empty()) {
        return rows;
    }

    const std::vector<PlatformKit::DataResult> fetched = fetcher.dataAll(urls);
    std::map<std::int64_t, Hit> hits;
    // Answers are paired with candidates by position, so the fetcher must keep the order of urls.
    // The second bound stops a short result from being read past its end; candidates left over get
    // no hit.
    for (std::size_t index = 0; index < candidates.size() && index < fetched.size(); ++index) {
        const std::optional<PlatformKit::DataResponse>& answer = fetched[index].response;
        if (!answer) {
            continue;  // a feed that cannot be fetched offers nothing
        }
        if (std::optional<Hit> found = hit(candidates[index].productId, candidates[index].bundleID, answer->body,
                                           answer->response)) {
            hits.insert_or_assign(found->productId, std::move(*found));
        }
    }
    // Rows are changed in place, so their order and number stay as the caller gave them.
    for (SoftwareProductRow& row : rows) {
        if (const auto found = hits.find(row.productId); found != hits.end()) {
            row = row.markingFennexAvailable(found->second);
        }
    }
    return rows;
}
