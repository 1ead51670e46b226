#include "DeviceSignInKit/DeviceAccountError.h"

#include <utility>

using namespace DeviceSignInKit;

DeviceAccountError::DeviceAccountError(Kind kind, std::string message)
    : std::runtime_error(message)
    , m_kind(kind)
    , m_message(std::move(message))
{
}

DeviceSignInCancelled::DeviceSignInCancelled()
    : std::runtime_error("기기 로그인이 취소되었습니다.")
{
}
