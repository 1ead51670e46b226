/*
 * Writes text to standard error, going on after short writes and interrupted calls; another error
 * drops the rest silently, as nothing is thrown.
 */
#include "PlatformKit/StandardStreams.h"

#include <cerrno>
#include <unistd.h>

void PlatformKit::writeToStandardError(std::string_view text) noexcept
{
    while (!text.empty()) {
        const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}
