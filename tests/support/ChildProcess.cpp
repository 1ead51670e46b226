/*
 * Runs a function in a forked child and carries its text back to the parent through a pipe. Both
 * runners close the parent's write end, read until the pipe ends, and only then reap the child.
 * The measuring runner also polls against a deadline and receives a byte count ahead of the text.
 * That count comes from startCounting and bytesCounted, which have one form for AddressSanitizer
 * and one for /proc; the child calls the first before the body and the second after it.
 */
#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <exception>
#include <fstream>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, std::size_t),
                                              void (*freeHook)(const volatile void*));
std::size_t __sanitizer_get_allocated_size(const volatile void* pointer);
}
#endif

namespace {

using Clock = std::chrono::steady_clock;

#if defined(__SANITIZE_ADDRESS__)
// Signed, because the body may free blocks allocated before counting began, which can take the sum
// below zero.
std::atomic<std::int64_t> liveBytes{0};
std::atomic<std::int64_t> peakLiveBytes{0};

void countAllocation(const volatile void*, std::size_t size)
{
    // fetch_add returns the sum before the addition, so the size is added again to get the sum
    // that includes this block.
    const std::int64_t live = liveBytes.fetch_add(static_cast<std::int64_t>(size)) + static_cast<std::int64_t>(size);
    std::int64_t peak = peakLiveBytes.load();
    // A failed exchange reloads peak. With live 300 and peak 200, another thread storing 350 ends
    // the loop and its higher value stays.
    while (live > peak && !peakLiveBytes.compare_exchange_weak(peak, live)) {
    }
}

void countRelease(const volatile void* pointer)
{
    // The hook receives only the pointer, so the size has to come from the sanitizer.
    liveBytes.fetch_sub(static_cast<std::int64_t>(__sanitizer_get_allocated_size(pointer)));
}

void startCounting()
{
    __sanitizer_install_malloc_and_free_hooks(countAllocation, countRelease);
}

std::uint64_t bytesCounted()
{
    return static_cast<std::uint64_t>(std::max<std::int64_t>(peakLiveBytes.load(), 0));
}
#else
// Finds the line starting with the field and a colon. stoull skips the blanks and stops at the
// unit, so "VmRSS:   5120 kB" gives 5120; a missing field gives 0.
std::uint64_t statusKiB(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(field + ":")) {
            return std::stoull(line.substr(field.size() + 1));
        }
    }
    return 0;
}

std::uint64_t residentAtStart = 0;

void startCounting()
{
    // Writing 5 resets the peak to the present resident set.
    std::ofstream("/proc/self/clear_refs") << "5";
    residentAtStart = statusKiB("VmRSS");
}

std::uint64_t bytesCounted()
{
    const std::uint64_t peak = statusKiB("VmHWM");
    // The comparison keeps the unsigned subtraction from wrapping. A start of 5120 KiB and a peak
    // of 6144 KiB give 1048576 bytes.
    return peak > residentAtStart ? (peak - residentAtStart) * 1024 : 0;
}
#endif

// Repeats because write may accept only part of the text. On an error it returns silently, and the
// reader gets a shorter text.
void writeAll(int fd, const std::string& text)
{
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        written += static_cast<std::size_t>(n);
    }
}

}  // namespace

std::string TestSupport::inChildProcess(const std::function<std::string()>& body)
{
    int fds[2];
    if (::pipe(fds) != 0) {
        ADD_FAILURE() << "pipe failed";
        return {};
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ADD_FAILURE() << "fork failed";
        ::close(fds[0]);
        ::close(fds[1]);
        return {};
    }
    if (child == 0) {
        ::close(fds[0]);
        int code = 0;
        try {
            writeAll(fds[1], body());
        } catch (const std::exception& error) {
            // The message travels through the same pipe as a normal answer; exit code 1 is what
            // makes the parent report it as a failure.
            writeAll(fds[1], error.what());
            code = 1;
        }
        ::close(fds[1]);
        ::_exit(code);  // no atexit handlers: the test process owns those
    }
    ::close(fds[1]);
    std::string output;
    char buffer[4096];
    for (;;) {
        // Reading comes before waitpid: a child with more output than the pipe holds would block
        // in write and never exit.
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ADD_FAILURE() << "the child failed: " << output;
        return {};
    }
    return output;
}

// Records no test failure itself: a failed pipe or fork leaves endedInTime false with the reason
// in output. A body that throws still counts as ended in time, with its message as the output.
TestSupport::ChildOutcome TestSupport::measuredInChild(const std::function<std::string()>& body,
                                                       std::chrono::seconds deadline)
{
    ChildOutcome outcome;
    int fds[2];
    if (::pipe(fds) != 0) {
        outcome.output = "pipe failed";
        return outcome;
    }
    const auto started = Clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        startCounting();
        std::string output;
        try {
            output = body();
        } catch (const std::exception& error) {
            output = error.what();
        }
        // The count goes first because the body's text may itself contain newlines; the parent
        // splits at the first one.
        writeAll(fds[1], std::to_string(bytesCounted()) + "\n" + output);
        ::_exit(0);  // no atexit handlers: the test process owns those
    }
    ::close(fds[1]);
    if (child < 0) {
        ::close(fds[0]);
        outcome.output = "fork failed";
        return outcome;
    }
    std::string received;
    bool killed = false;
    for (;;) {
        // Recomputed in each round, so neither interrupted calls nor a slow trickle of output
        // extends the deadline.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(started + deadline - Clock::now());
        pollfd ready{fds[0], POLLIN, 0};
        // Time already used up is treated like a poll timeout; a negative timeout passed to poll
        // would wait without limit.
        const int polled = left.count() > 0 ? ::poll(&ready, 1, static_cast<int>(left.count())) : 0;
        if (polled < 0 && errno == EINTR) {
            continue;
        }
        if (polled == 0) {
            ::kill(child, SIGKILL);
            killed = true;
            break;
        }
        char buffer[4096];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        received.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    outcome.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    outcome.endedInTime = !killed && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    const std::size_t newline = received.find('\n');
    // A killed or crashed child may have sent only part of its text, so output and peakBytes then
    // keep their defaults. "2048\nok" gives 2048 and "ok".
    if (outcome.endedInTime && newline != std::string::npos) {
        outcome.peakBytes = std::stoull(received.substr(0, newline));
        outcome.output = received.substr(newline + 1);
    }
    return outcome;
}
