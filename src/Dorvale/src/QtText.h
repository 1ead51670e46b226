#pragma once

#include <QString>

#include <string_view>

namespace Dorvale {

/// A service's text (UTF-8) as the QString the views bind to.
inline QString qText(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace Dorvale
