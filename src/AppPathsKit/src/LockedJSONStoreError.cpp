/*
 * Pairs each kind of failure with its finished user text; a conflict also keeps both revisions as
 * numbers, so that callers need not parse the message.
 */
#include "AppPathsKit/LockedJSONStoreError.h"

using namespace AppPathsKit;

LockedJSONStoreError LockedJSONStoreError::unreadable(const std::string& detail)
{
    return {Kind::unreadable, "설정 파일을 읽을 수 없습니다. 원본을 보존했습니다: " + detail};
}

LockedJSONStoreError LockedJSONStoreError::conflict(std::uint64_t expected, std::uint64_t actual)
{
    // A caller holding revision 3 against a file at 5 gets "revision 3 → 5".
    return {Kind::conflict,
            "다른 프로세스가 설정을 변경했습니다(revision " + std::to_string(expected) + " \u2192 " +
                std::to_string(actual) + "). 다시 불러온 뒤 재시도하세요.",
            expected, actual};
}

LockedJSONStoreError LockedJSONStoreError::lockFailed()
{
    return {Kind::lockFailed, "설정 파일 잠금을 얻지 못했습니다."};
}

LockedJSONStoreError LockedJSONStoreError::revisionExhausted()
{
    return {Kind::revisionExhausted, "설정 파일의 revision 이 최대값이라 더 저장할 수 없습니다."};
}
