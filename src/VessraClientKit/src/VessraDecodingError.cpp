#include "VessraClientKit/VessraDecodingError.h"

#include <utility>

using namespace VessraClientKit;

namespace {

const char* describe(VessraDecodingError::Kind kind)
{
    switch (kind) {
    case VessraDecodingError::Kind::keyNotFound:
    case VessraDecodingError::Kind::valueNotFound:
        return "The data couldn’t be read because it is missing.";
    case VessraDecodingError::Kind::typeMismatch:
    case VessraDecodingError::Kind::dataCorrupted:
        return "The data couldn’t be read because it isn’t in the correct format.";
    }
    return "The data couldn’t be read.";
}

}  // namespace

VessraDecodingError::VessraDecodingError(Kind kind, std::vector<std::string> codingPath, std::string subject)
    : std::runtime_error(describe(kind))
    , m_kind(kind)
    , m_codingPath(std::move(codingPath))
    , m_subject(std::move(subject))
{
}

std::string VessraDecodingError::pathText() const
{
    std::string text;
    for (const std::string& key : m_codingPath) {
        if (!text.empty()) {
            text += '.';
        }
        text += key;
    }
    return text;
}
