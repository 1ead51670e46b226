#include "PlatformKit/TerminationSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

using namespace PlatformKit;

namespace {

// A signal handler can reach nothing but a global; it only writes one byte, which is
// async-signal-safe, and the pipe is never closed.
int requestPipe[2] = {-1, -1};

void noteRequest(int /*signal*/)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(requestPipe[1], &byte, 1);
}

}  // namespace

int TerminationSignals::readableOnRequest()
{
    if (requestPipe[0] >= 0) {
        return requestPipe[0];
    }
    if (::pipe2(requestPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return -1;
    }
    struct sigaction action {};
    action.sa_handler = &noteRequest;
    ::sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    return requestPipe[0];
}
