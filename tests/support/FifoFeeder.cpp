#include "FifoFeeder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace TestSupport;

FifoFeeder::FifoFeeder(std::string path, std::string bytes) : m_path(std::move(path))
{
    EXPECT_EQ(::mkfifo(m_path.c_str(), 0600), 0) << m_path;
    m_writer = std::jthread([path = m_path, bytes = std::move(bytes)] {
        // A reader that opened and closed again leaves no one to write to: the write then
        // fails here (EPIPE) instead of the signal ending the test program.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) {
            return;
        }
        (void)!::write(fd, bytes.data(), bytes.size());
        ::close(fd);
    });
}

FifoFeeder::~FifoFeeder()
{
    // Opening the read end without waiting lets a writer that still waits go on.
    const int fd = ::open(m_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    m_writer.join();
    if (fd >= 0) {
        ::close(fd);
    }
}
