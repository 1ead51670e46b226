/*
 * Checks captured output in three steps, and the first that fails supplies the message: the text
 * must end in a line feed, each line must pass PlatformKit's control character rule unchanged, and
 * the expected text must occur somewhere.
 */
#include "VisibleLines.h"

#include "PlatformKit/Text.h"

testing::AssertionResult TestSupport::showsOnlyVisibleLines(const std::string& printed, const std::string& shown)
{
    if (printed.empty() || !printed.ends_with('\n')) {
        return testing::AssertionFailure() << "not whole lines: " << testing::PrintToString(printed);
    }
    std::size_t start = 0;
    while (start < printed.size()) {
        // The check above guarantees a final line feed, so this never gives npos.
        const std::size_t end = printed.find('\n', start);
        const std::string line = printed.substr(start, end - start);
        if (PlatformKit::visibleControlCharactersOnOneLine(line) != line) {
            return testing::AssertionFailure() << "a line the terminal would act on: " << testing::PrintToString(line);
        }
        start = end + 1;
    }
    if (printed.find(shown) == std::string::npos) {
        return testing::AssertionFailure() << testing::PrintToString(shown) << " is not in "
                                           << testing::PrintToString(printed);
    }
    return testing::AssertionSuccess();
}
