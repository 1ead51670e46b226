#pragma once

#include <optional>
#include <string>
#include <string_view>

/// URL rules of the store road, on libcurl's URL parser.
namespace DeviceSignInKit::StoreURL {

/// 127.0.0.0/8, "localhost" or ::1.
[[nodiscard]] bool isLoopbackHost(std::string_view host);

/// https anywhere, plain http only to a loopback host; nothing else.
[[nodiscard]] bool isSafeToUse(std::string_view url);

/// `base` with `components` ("a/b") appended to its path with one "/" between;
/// absent when `base` is not a valid URL.
[[nodiscard]] std::optional<std::string> appendingPath(std::string_view base, std::string_view components);

}  // namespace DeviceSignInKit::StoreURL
