#pragma once

#include "VessraClientKit/VessraDecodingError.h"

#include "PlatformKit/JsonDecodeError.h"

#include <utility>

namespace VessraClientKit {

/// Runs `decode`; a JSON decoding failure comes out as the helper's decoding error.
template <class Decode>
auto decodingHelperJson(Decode&& decode) -> decltype(std::forward<Decode>(decode)())
{
    try {
        return std::forward<Decode>(decode)();
    } catch (const PlatformKit::JsonDecodeError& error) {
        throw VessraDecodingError::from(error);
    }
}

}  // namespace VessraClientKit
