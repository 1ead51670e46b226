/*
 * Builds a flat product row from a library row, converts it to and from JSON, and derives the
 * display texts and shelf eligibility from it. A row starts without download details. Marking it
 * with a receive hit gives a copy that carries them and counts as available, which in turn opens
 * the way to the shelf check. The JSON form holds only part of those details.
 */
#include "DorvaleCore/SoftwareProductRow.h"

#include "DorvaleCore/CatalogShelfPolicyReader.h"
#include "DorvaleCore/ProductRuntimeKind.h"

#include "PlatformKit/JsonDecoder.h"

using namespace DorvaleCore;

namespace {

std::string statusText(VarnCoreKit::LibraryStatus status)
{
    switch (status) {
    case VarnCoreKit::LibraryStatus::notInstalled:
        return "notInstalled";
    case VarnCoreKit::LibraryStatus::installed:
        return "installed";
    case VarnCoreKit::LibraryStatus::updateAvailable:
        return "updateAvailable";
    }
    // Reached only by a value outside the listed enumerators, which is then reported as not
    // installed.
    return "notInstalled";
}

}  // namespace

SoftwareProductRow SoftwareProductRow::fromLibraryRow(const VarnCoreKit::LibraryRow& row)
{
    const VarnCoreKit::LibraryItem& item = row.item;
    // Without a bundle the row is unavailable and has no size. The fennex fields are not set here;
    // markingFennexAvailable fills them on a copy.
    return SoftwareProductRow{
        .productId = item.product.id,
        .name = item.product.name,
        .summary = item.product.description.value_or(""),
        .platforms = item.product.platforms,
        .runtime = item.product.runtime,
        .typeLabel = item.product.type_label,
        .heroPath = item.hero_path,
        .accessSource = item.access_source,
        .bundleAvailable = item.bundle && item.bundle->available,
        .status = statusText(row.status),
        .sizeBytes = item.bundle ? item.bundle->size : std::nullopt,
        .hasInstallGuide = !item.product.install_assets.empty(),
    };
}

// Joins the parts that have content, so a missing one leaves no stray separator. Runtime "Web",
// platforms "macOS" and "iOS" and source "Owned" give "Web · macOS, iOS · Owned"; with nothing set
// the result is empty.
std::string SoftwareProductRow::requirementsLine() const
{
    std::vector<std::string> parts;
    if (runtime && !runtime->empty()) {
        parts.push_back(*runtime);
    }
    if (!platforms.empty()) {
        std::string joined;
        for (const std::string& platform : platforms) {
            joined += (joined.empty() ? "" : ", ") + platform;
        }
        parts.push_back(joined);
    }
    if (accessSource && !accessSource->empty()) {
        parts.push_back(*accessSource);
    }
    std::string line;
    for (const std::string& part : parts) {
        line += (line.empty() ? "" : " \u00B7 ") + part;
    }
    return line;
}

// Works on a copy, so the row it is called on keeps its own availability and size. Status and the
// descriptive fields carry over unchanged.
SoftwareProductRow SoftwareProductRow::markingFennexAvailable(const NativeFennexReceive::Hit& hit) const
{
    SoftwareProductRow marked = *this;
    marked.bundleAvailable = true;
    marked.fennexZipURL = hit.zipURL;
    marked.fennexBundleID = hit.bundleID;
    marked.fennexEdSignature = hit.edSignature;
    marked.fennexBuild = hit.build;
    marked.fennexShortVersion = hit.shortVersion;
    marked.fennexLength = hit.sizeBytes;
    // A hit without a size must not wipe out the size already known from the library bundle, so
    // the old value stays. The fennexLength field, by contrast, follows the hit even when that is
    // absent.
    if (hit.sizeBytes) {
        marked.sizeBytes = hit.sizeBytes;
    }
    return marked;
}

PlatformKit::JsonValue SoftwareProductRow::toJson() const
{
    PlatformKit::JsonValue json = PlatformKit::JsonValue::object();
    // Leaves the key out when the value is absent instead of writing null. The test is for
    // presence only, so an empty string or a size of 0 is still written.
    const auto optional = [&json](const char* key, const auto& value) {
        if (value) {
            json[key] = *value;
        }
    };
    json["productId"] = productId;
    json["name"] = name;
    json["summary"] = summary;
    json["platforms"] = platforms;
    optional("runtime", runtime);
    optional("typeLabel", typeLabel);
    optional("heroPath", heroPath);
    optional("accessSource", accessSource);
    json["bundleAvailable"] = bundleAvailable;
    json["status"] = status;
    optional("sizeBytes", sizeBytes);
    json["hasInstallGuide"] = hasInstallGuide;
    // Of the fennex fields only the URL and the bundle ID are written. Signature, build, short
    // version and length do not survive a round trip through JSON.
    optional("fennexZipURL", fennexZipURL);
    optional("fennexBundleID", fennexBundleID);
    return json;
}

// Mirrors toJson: keys written there unconditionally are read as required, and those it may leave
// out are read as optional. A field added to one side needs the same treatment on the other.
SoftwareProductRow SoftwareProductRow::fromJson(const nlohmann::json& json)
{
    const PlatformKit::JsonDecoder decoder(json);
    decoder.requireObject();
    return SoftwareProductRow{
        .productId = decoder.requiredInt("productId"),
        .name = decoder.requiredString("name"),
        .summary = decoder.requiredString("summary"),
        .platforms = decoder.requiredStringArray("platforms"),
        .runtime = decoder.optionalString("runtime"),
        .typeLabel = decoder.optionalString("typeLabel"),
        .heroPath = decoder.optionalString("heroPath"),
        .accessSource = decoder.optionalString("accessSource"),
        .bundleAvailable = decoder.requiredBool("bundleAvailable"),
        .status = decoder.requiredString("status"),
        .sizeBytes = decoder.optionalInt("sizeBytes"),
        .hasInstallGuide = decoder.requiredBool("hasInstallGuide"),
        .fennexZipURL = decoder.optionalString("fennexZipURL"),
        .fennexBundleID = decoder.optionalString("fennexBundleID"),
    };
}

bool SoftwareProductRow::consumerShelfEligible() const
{
    // The policy file is not read for a row that cannot be installed anyway.
    return bundleAvailable && CatalogShelfPolicyReader::isSellable(runtime, productId);
}

// Applies the same rule to a policy the caller already holds, so many rows can be checked against
// one policy without going through the reader.
bool SoftwareProductRow::consumerShelfEligible(const CatalogShelfPolicy& policy) const
{
    return bundleAvailable && policy.isSellable(runtime, productId);
}

// The label depends on the classified kind and not on the raw text, so runtimes that classify
// alike share a label.
std::string SoftwareProductRow::runtimeLabelKO() const
{
    return ProductRuntime::labelKO(ProductRuntime::classify(runtime));
}
