/*
 * Writes a byte count as short text in decimal units, where 1 KB is 1000 bytes. format() handles
 * counts below 1000 itself, then picks the largest unit that fits and lets scaled() do the
 * rounding.
 */
#include "DorvaleViewRules/ByteCount.h"

#include <array>

using namespace DorvaleViewRules;

namespace {

// Whole-number arithmetic, so the text never depends on the C locale's decimal point.
std::string scaled(std::int64_t bytes, std::int64_t unit, int decimals, const char* name)
{
    std::int64_t factor = 1;
    for (int i = 0; i < decimals; ++i) {
        factor *= 10;
    }
    // Adding half a unit rounds to nearest: 1'550'000 bytes in MB with one decimal gives
    // 16'000'000 / 1'000'000 = 16, shown as "1.6 MB".
    const std::int64_t rounded = (bytes * factor + unit / 2) / unit;  // in 1/factor units
    std::string text = std::to_string(rounded / factor);
    if (decimals > 0) {
        std::string fraction = std::to_string(rounded % factor);
        // Restores leading zeros lost by to_string: 105 hundredths leave 5, padded to "05" for
        // "1.05 GB".
        fraction.insert(0, static_cast<std::size_t>(decimals) - fraction.size(), '0');
        text += "." + fraction;
    }
    return text + " " + name;
}

}  // namespace

std::string ByteCount::format(std::int64_t bytes)
{
    if (bytes <= 0) {
        return "0 bytes";
    }
    if (bytes == 1) {
        return "1 byte";
    }
    if (bytes < 1000) {
        return std::to_string(bytes) + " bytes";
    }
    struct Unit {
        std::int64_t size;
        int decimals;
        const char* name;
    };
    // Must stay sorted from largest to smallest: the first fit wins, and units[i - 1] is taken as
    // the next larger unit.
    constexpr std::array<Unit, 4> units{{{1'000'000'000'000, 2, "TB"},
                                         {1'000'000'000, 2, "GB"},
                                         {1'000'000, 1, "MB"},
                                         {1'000, 0, "KB"}}};
    for (std::size_t i = 0; i < units.size(); ++i) {
        const Unit& unit = units[i];
        if (bytes < unit.size) {
            continue;
        }
        // A value that rounds up to 1000 of this unit is shown in the next one.
        const std::string text = scaled(bytes, unit.size, unit.decimals, unit.name);
        // For example, 999'500 bytes round to "1000 KB" and are shown as "1.0 MB". TB has no
        // larger unit, so it is left alone.
        if (i > 0 && text.starts_with("1000")) {
            return scaled(bytes, units[i - 1].size, units[i - 1].decimals, units[i - 1].name);
        }
        return text;
    }
    return std::to_string(bytes) + " bytes";
}
