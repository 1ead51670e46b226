/*
 * Builds both kinds of error through named factories, since the constructor is private; only a
 * failed open carries a code, a failed statement leaves it absent.
 */
#include "AppPathsKit/DurableStoreError.h"

using namespace AppPathsKit;

DurableStoreError::DurableStoreError(Kind kind, std::optional<int> code, const std::string& text)
    : std::runtime_error(text), m_kind(kind), m_code(code)
{
}

DurableStoreError DurableStoreError::openFailed(int sqliteCode)
{
    return {Kind::openFailed, sqliteCode, "sqlite open failed (" + std::to_string(sqliteCode) + ")"};
}

DurableStoreError DurableStoreError::execFailed(std::string message)
{
    return {Kind::execFailed, std::nullopt, message};
}
