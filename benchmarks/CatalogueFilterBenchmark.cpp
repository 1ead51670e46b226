// Times one search keystroke over a catalogue of 500 products: the shelf policy read
// once, the runtime labels looked up once and the filter pass (median of 21 passes per
// query). Exits 1 when a keystroke takes 50 ms or more.
//
//   cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DDORVALE_BUILD_GUI=ON -DDORVALE_BUILD_BENCHMARKS=ON
//   cmake --build build/release --target catalogue_filter_benchmark
//   build/release/benchmarks/catalogue_filter_benchmark

#include "DorvaleViewRules/SoftwareCatalog.h"

#include "DorvaleCore/CatalogShelfPolicyReader.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace DorvaleViewRules;

int main()
{
    std::vector<DorvaleCore::SoftwareProductRow> products;
    for (int i = 0; i < 500; ++i) {
        DorvaleCore::SoftwareProductRow row;
        row.productId = 1000 + i;
        row.name = (i % 2 ? "Ledger " : "노트 ") + std::to_string(i);
        row.summary = "A summary with some words, Ümlaute and 한국어 in it, number " + std::to_string(i * 7);
        row.runtime = i % 3 == 0 ? "rust-cli" : (i % 3 == 1 ? "native" : "agent-skill");
        row.bundleAvailable = i % 5 != 0;
        row.status = i % 4 == 0 ? "updateAvailable" : "installed";
        products.push_back(std::move(row));
    }
    const TextLookup text = [](const std::string& key) { return key; };
    bool ok = true;
    for (const char* query : {"l", "le", "led", "ledger 4", "한국", "cli", "zzz"}) {
        std::vector<double> times;
        std::size_t shown = 0;
        for (int pass = 0; pass < 21; ++pass) {
            const auto start = std::chrono::steady_clock::now();
            const DorvaleCore::CatalogShelfPolicy policy = DorvaleCore::CatalogShelfPolicyReader::load();
            const auto labels = SoftwareCatalog::lowercasedRuntimeLabels(text);
            SoftwareCatalog::Filter filter;
            filter.search = query;
            filter.consumerReadyOnly = false;
            shown = SoftwareCatalog::filteredSoftware(products, filter, labels, policy).size();
            times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        std::nth_element(times.begin(), times.begin() + 10, times.end());
        const double median = times[10];
        std::printf("query %-10s shown %3zu  median %.3f ms\n", query, shown, median);
        ok = ok && median < 50.0;
    }
    return ok ? 0 : 1;
}
