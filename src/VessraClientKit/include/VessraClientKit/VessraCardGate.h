#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace VessraClientKit {

/// The allow-or-deny verdict for a pinned card, with the reason shown to the user.
struct VessraCardGate {
    bool allowed = false;
    std::optional<std::string> reason{};

    static constexpr std::string_view emptyPinReason = "Vault 카드가 선택되지 않았습니다.";
    static constexpr std::string_view checkFailedReason =
        "Vessra 권한 확인에 실패했습니다. Vessra 앱과 grant 상태를 확인하세요.";

    bool operator==(const VessraCardGate&) const = default;
};

}  // namespace VessraClientKit
