#pragma once

#include <QString>
#include <QVariant>

#include <optional>
#include <string>
#include <string_view>

namespace Dorvale {

/// A service's text (UTF-8) as the QString the views bind to.
inline QString qText(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

/// An optional text as the views bind to it: the text, or null when there is none.
inline QVariant optionalText(const std::optional<std::string>& text)
{
    return text ? QVariant(qText(*text)) : QVariant();
}

}  // namespace Dorvale
