/*
 * Parses a double with "." as the decimal point whatever the process's locale, taking a text only
 * if strtod_l consumes the whole of it.
 */
#include "PlatformKit/CNumbers.h"

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <string>

using namespace PlatformKit;

namespace {

locale_t cLocale()
{
    // Created once, on first use, and kept for the life of the process; a null result makes the
    // parser return nothing.
    static const locale_t locale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

}  // namespace

std::optional<double> PlatformKit::parseCLocaleDouble(std::string_view text)
{
    // strtod skips leading white space and stops at a NUL; neither may pass here.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front())) != 0 ||
        text.find('\0') != std::string_view::npos || cLocale() == static_cast<locale_t>(nullptr)) {
        return std::nullopt;
    }
    const std::string copy(text);
    char* end = nullptr;
    const double value = ::strtod_l(copy.c_str(), &end, cLocale());
    // "1.5x" stops at the "x", before the end of the copy, and is refused.
    if (end != copy.c_str() + copy.size()) {
        return std::nullopt;
    }
    return value;
}
