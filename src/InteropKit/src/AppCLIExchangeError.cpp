/*
 * Creates exchange errors through one factory per kind. Each passes a message for what(), mostly
 * Korean text built around the detail, and keeps the bare detail as the payload, so callers need
 * not parse the message.
 */
#include "InteropKit/AppCLIExchangeError.h"

using namespace InteropKit;

AppCLIExchangeError::AppCLIExchangeError(Kind kind, std::string payload, const std::string& description)
    : std::runtime_error(description), m_kind(kind), m_payload(std::move(payload))
{
}

AppCLIExchangeError AppCLIExchangeError::remote(std::string message)
{
    // Copied before the move below. The factories that take a detail all form the description
    // first, because the string is moved into the payload afterwards. Here the tool's own message
    // serves unchanged as both.
    const std::string description = message;
    return AppCLIExchangeError(Kind::remote, std::move(message), description);
}

AppCLIExchangeError AppCLIExchangeError::missingRows(std::string keys)
{
    const std::string description = keys + " 행이 없다";
    return AppCLIExchangeError(Kind::missingRows, std::move(keys), description);
}

AppCLIExchangeError AppCLIExchangeError::undecodableRows(std::string listName)
{
    const std::string description = listName + " 행을 읽지 못했다";
    return AppCLIExchangeError(Kind::undecodableRows, std::move(listName), description);
}

AppCLIExchangeError AppCLIExchangeError::unknownID(std::string id)
{
    const std::string description = "모르는 교환 id: " + id;
    return AppCLIExchangeError(Kind::unknownID, std::move(id), description);
}

AppCLIExchangeError AppCLIExchangeError::legacyAmount(std::string cutoff)
{
    const std::string description = "호환 금액 키는 " + cutoff + " 까지만 받는다";
    return AppCLIExchangeError(Kind::legacyAmount, std::move(cutoff), description);
}

AppCLIExchangeError AppCLIExchangeError::noJSON()
{
    // There is no detail to report, so the payload is empty.
    return AppCLIExchangeError(Kind::noJSON, "", "JSON 이 없다");
}
