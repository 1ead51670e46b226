#pragma once

namespace PlatformKit {

/// An owned file descriptor: closed on destruction (that close's error is ignored; call
/// close() where it matters, as after writing). -1 means none.
class UniqueFd final {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) noexcept : m_fd(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : m_fd(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    [[nodiscard]] int get() const noexcept { return m_fd; }
    [[nodiscard]] bool valid() const noexcept { return m_fd >= 0; }
    /// Gives up ownership without closing.
    int release() noexcept;
    /// Closes the owned descriptor (if any) and takes fd.
    void reset(int fd = -1) noexcept;
    /// Closes now: 0, or the errno of close(), which can be the first sign of a failed
    /// write. Afterwards nothing is owned.
    int close() noexcept;

private:
    int m_fd = -1;
};

}  // namespace PlatformKit
