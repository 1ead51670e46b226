#include "DeviceSignInKit/DeviceAccountError.h"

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
    std::string message = "로그인은 승인됐지만 계정 토큰을 키체인에 저장하지 못했습니다.";
    if (reason) {
        message += " (" + *reason + ")";
    }
    return DeviceAccountError(Kind::storageFailed, std::move(message));
}

DeviceSignInCancelled::DeviceSignInCancelled()
    : std::runtime_error("기기 로그인이 취소되었습니다.")
{
}
