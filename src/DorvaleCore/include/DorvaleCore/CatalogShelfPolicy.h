#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace DorvaleCore {

/// The consumer-shelf policy as read from its file once, so that a whole product list
/// can be asked without reading the file per row. The default value is the policy of
/// no file: native (or no) runtimes only.
struct CatalogShelfPolicy {
    std::vector<std::string> keywords{"native"};             ///< lower-cased
    std::map<std::string, bool> sellableByProductId{};      ///< decimal id → forced answer

    /// A forced answer for the id wins; else an absent, empty, "na" or "native" runtime
    /// is sellable when a keyword is "native", any other runtime when it contains one of
    /// the other keywords (lower-cased).
    [[nodiscard]] bool isSellable(const std::optional<std::string>& runtime,
                                  std::optional<std::int64_t> productId) const;

    bool operator==(const CatalogShelfPolicy&) const = default;
};

}  // namespace DorvaleCore
