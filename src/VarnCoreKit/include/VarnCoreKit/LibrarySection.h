#pragma once

#include "VarnCoreKit/LibraryRow.h"

#include <string>
#include <vector>

namespace VarnCoreKit {

/// One shelf of the library storefront. Its identity is its title.
struct LibrarySection {
    enum class Kind { updates, installed, aiTools, developer, more };

    Kind kind = Kind::more;
    std::string title{};  ///< "Updates", "Installed", "AI Tools", "Developer" or "More Apps"
    std::vector<LibraryRow> rows{};  ///< in the input's order

    [[nodiscard]] const std::string& id() const { return title; }

    /// The non-empty shelves in kind order. A product taken by an earlier shelf appears
    /// on no later one, even in another row.
    [[nodiscard]] static std::vector<LibrarySection> make(const std::vector<LibraryRow>& rows);
};

}  // namespace VarnCoreKit
