#pragma once

#include "PlatformKit/Text.h"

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

/// A one-line text from the store (a product's name, summary or label) as every view
/// shows it: control characters and direction overrides written visibly, by the rule the
/// command line prints by, so that they can neither break the line, nor reorder what
/// surrounds them, nor draw as empty boxes, nor cut an accessible name short.
inline QString oneLineText(std::string_view text)
{
    return qText(PlatformKit::visibleControlCharactersOnOneLine(text));
}

/// The same for a line the window builds around such texts (a status, an error message).
inline QString oneLineText(const QString& text)
{
    return oneLineText(text.toStdString());
}

/// A block of text from the store (a description) as every view shows it: its line
/// breaks kept, everything else by the one-line rule above.
inline QString blockText(std::string_view text)
{
    return qText(PlatformKit::visibleControlCharacters(text));
}

/// An optional text as the views bind to it: the text, or null when there is none.
inline QVariant optionalText(const std::optional<std::string>& text)
{
    return text ? QVariant(qText(*text)) : QVariant();
}

}  // namespace Dorvale
