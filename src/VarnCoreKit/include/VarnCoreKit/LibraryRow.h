#pragma once

#include "VarnCoreKit/LibraryItem.h"
#include "VarnCoreKit/LibraryStatus.h"

#include <cstdint>

namespace VarnCoreKit {

/// A catalogue item with its local install status, one per item in the library's order.
struct LibraryRow {
    LibraryItem item{};
    LibraryStatus status = LibraryStatus::notInstalled;

    [[nodiscard]] std::int64_t id() const { return item.id(); }
};

}  // namespace VarnCoreKit
