/*
 * Keeps the installed products by id in memory and mirrors them in a JSON file. The file fills the
 * map once, in the constructor, and status queries are answered from memory. A change is made to
 * the map under the mutex, then the whole file is rewritten; if that fails, the earlier map comes
 * back and the caller gets the exception.
 */
#include "VarnCoreKit/Ledger.h"

#include "VarnCoreKit/JSONStores.h"

#include "SharedStoreFile.h"

using namespace VarnCoreKit;

Ledger::Ledger(std::string file) : m_file(std::move(file))
{
    if (const auto records = JSONStores::load<std::vector<InstalledProduct>>(m_file)) {
        for (const InstalledProduct& product : *records) {
            // When the file lists an id twice, the later record wins.
            m_installed.insert_or_assign(product.productId, product);
        }
    }
}

LibraryStatus Ledger::status(const LibraryItem& item) const
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_installed.find(item.id());
    if (found == m_installed.end()) {
        return LibraryStatus::notInstalled;
    }
    const auto& catalogueDigest = item.bundle ? item.bundle->sha256 : std::nullopt;
    const auto& recordedDigest = found->second.bundleSha256;
    // An update needs two known digests that differ. If either is missing there is nothing to
    // compare, and the product counts as installed.
    return catalogueDigest && recordedDigest && *catalogueDigest != *recordedDigest ? LibraryStatus::updateAvailable
                                                                                     : LibraryStatus::installed;
}

void Ledger::record(const InstalledProduct& product)
{
    const std::lock_guard lock(m_mutex);
    auto before = m_installed;
    m_installed.insert_or_assign(product.productId, product);
    persistOrRestore(std::move(before));
}

void Ledger::remove(std::int64_t productId)
{
    const std::lock_guard lock(m_mutex);
    auto before = m_installed;
    // Erasing an id that is not present changes nothing, but the file is still rewritten.
    m_installed.erase(productId);
    persistOrRestore(std::move(before));
}

std::vector<InstalledProduct> Ledger::all() const
{
    const std::lock_guard lock(m_mutex);
    // records() takes no lock itself; its callers already hold m_mutex.
    return records();
}

std::vector<InstalledProduct> Ledger::records() const
{
    std::vector<InstalledProduct> list;
    list.reserve(m_installed.size());
    for (const auto& [productId, product] : m_installed) {
        list.push_back(product);
    }
    return list;
}

void Ledger::persistOrRestore(std::map<std::int64_t, InstalledProduct> before)
{
    // Written under the lock, so the file always ends with the last change made in memory.
    try {
        // A file that does not load is kept aside first, and one that cannot be read is not
        // written over at all.
        if (JSONStores::loadQuietly<std::vector<InstalledProduct>>(m_file).outcome == JSONStores::LoadOutcome::failed) {
            SharedStoreFile::preserveUnreadable(m_file);
        }
        JSONStores::persist(m_file, PlatformKit::encodeJsonArray(records()));
    } catch (...) {
        // An exception while setting the old file aside lands here too, before persist has run, so
        // that file stays as it was.
        m_installed = std::move(before);
        throw;
    }
}
