#pragma once

#include <string>
#include <thread>

namespace TestSupport {

/// Makes a FIFO at the path and hands `bytes` to whoever opens it to read, as a writer
/// that was waiting for them would: a reader that waits on the FIFO reads them, one that
/// refuses it without waiting never does. So a test tells the two apart by what was read,
/// not by how long it took. On destruction a writer still waiting is let go (the FIFO is
/// opened once without waiting) and its thread joined; the FIFO stays.
class FifoFeeder final {
public:
    FifoFeeder(std::string path, std::string bytes);
    ~FifoFeeder();
    FifoFeeder(const FifoFeeder&) = delete;
    FifoFeeder& operator=(const FifoFeeder&) = delete;

private:
    std::string m_path;
    std::jthread m_writer;
};

}  // namespace TestSupport
