#pragma once

#include <QString>

namespace Dorvale {

/// What the account pane's sign-in forms hold.
struct LoginFormState {
    QString email;
    QString password;
    QString token;
    QString ssoUserCode;
    QString vaultCard;  ///< the chosen vault card's id
    bool showVaultAdvanced = false;

    bool operator==(const LoginFormState&) const = default;
};

}  // namespace Dorvale
