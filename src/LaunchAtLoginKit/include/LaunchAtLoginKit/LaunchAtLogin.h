#pragma once

#include "LaunchAtLoginKit/LoginItemRegistering.h"

namespace LaunchAtLoginKit {

/// A switch over a login item that reports the real state: every change is read back.
/// Never throws; a refused change shows only as a returned state other than the wanted one.
class LaunchAtLogin final {
public:
    /// The registrar must outlive the switch.
    explicit LaunchAtLogin(LoginItemRegistering& registrar);

    [[nodiscard]] bool isEnabled() const;
    /// Registers or unregisters when the state differs from the wanted one (errors are
    /// dropped) and returns the state read back afterwards.
    bool setEnabled(bool wanted);
    /// setEnabled(!isEnabled()).
    bool toggle();

    /// The shared switch over the running application's own login item.
    [[nodiscard]] static LaunchAtLogin& mainApp();

private:
    LoginItemRegistering& m_registrar;
};

}  // namespace LaunchAtLoginKit
