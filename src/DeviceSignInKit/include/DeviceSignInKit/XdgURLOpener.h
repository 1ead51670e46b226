#pragma once

#include "DeviceSignInKit/URLOpening.h"

#include "CommandKit/CommandRunning.h"

#include <string_view>

namespace DeviceSignInKit {

/// Opens pages with the desktop's default browser through `xdg-open`.
class XdgURLOpener final : public URLOpening {
public:
    static constexpr std::string_view xdgOpenPath = "/usr/bin/xdg-open";
    /// Bounds the wait for xdg-open, which may linger while the browser starts.
    static constexpr double timeout = 10;

    explicit XdgURLOpener(CommandKit::CommandRunning& runner);

    bool open(const std::string& url) override;

private:
    CommandKit::CommandRunning& m_runner;
};

}  // namespace DeviceSignInKit
