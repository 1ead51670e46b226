#include "DeviceSignInKit/DeviceAccountError.h"

#include "LocalizationKit/CLILocalization.h"

#include <utility>

using namespace DeviceSignInKit;

DeviceAccountError::DeviceAccountError(Kind kind, std::string message)
    : std::runtime_error(message)
    , m_kind(kind)
    , m_message(std::move(message))
{
}

DeviceAccountError DeviceAccountError::tokenNotStored(const std::optional<std::string>& reason)
{
    // In the language the user chose: it says what is missing and what to do about it.
    std::string message = LocalizationKit::CLILocalization::string("DeviceAccountError.token_not_stored");
    if (reason) {
        message += " (" + *reason + ")";
    }
    return DeviceAccountError(Kind::storageFailed, std::move(message));
}

DeviceSignInCancelled::DeviceSignInCancelled()
    : std::runtime_error("기기 로그인이 취소되었습니다.")
{
}
