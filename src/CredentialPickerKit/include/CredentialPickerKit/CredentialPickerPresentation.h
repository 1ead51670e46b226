#pragma once

#include "CredentialPickerKit/CredentialPickerModel.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace CredentialPickerKit {

/// What the card picker section shows for the model as it is now; the view lays it out.
/// Card names, subtitles, provider ids and messages are outside text, shown verbatim.
struct CredentialPickerPresentation {
    static constexpr std::string_view pickerIdentifier = "credential-picker";
    static constexpr std::string_view searchIdentifier = "credential-picker-search";
    static constexpr std::string_view emptyIdentifier = "credential-picker-empty";
    static constexpr std::string_view vaultUnavailableIdentifier = "credential-picker-vault-unavailable";
    static constexpr std::string_view newCredentialIdentifier = "credential-picker-new";
    /// More cards than this bring the search field.
    static constexpr int searchThreshold = 40;

    enum class Block {
        loading,           ///< idle or loading: the activity row
        vaultUnavailable,  ///< the message, then the hint to check the vault app
        failed,            ///< the red message
        empty,             ///< "조건에 맞는 카드가 없습니다" and the link, no picker
        cards,             ///< search (when many), picker, status row, link
    };

    struct Option {
        std::string value;     ///< what choosing it writes ("" for "선택 안 함")
        std::string name;
        std::string subtitle;  ///< shown under the name when not empty
        bool operator==(const Option&) const = default;
    };

    struct StatusRow {
        bool secretReady = false;  ///< "비밀 준비됨", else "비밀 미설정 — Vessra에서 채우세요"
        std::string providerID;
        bool operator==(const StatusRow&) const = default;
    };

    Block block = Block::loading;
    std::string message;  ///< for vaultUnavailable and failed
    bool showsSearchField = false;
    std::vector<Option> options;  ///< the none option first, then the visible cards
    std::optional<StatusRow> statusRow;  ///< only for a loaded card with the chosen id
    std::optional<std::string> newCredentialURL;  ///< the link, when there is one

    [[nodiscard]] static CredentialPickerPresentation of(const CredentialPickerModel& model);

    bool operator==(const CredentialPickerPresentation&) const = default;
};

/// Tells the owner of each choice: after the view first appeared, every change of the
/// selection goes to `onSelect` trimmed; the value shown at first is never reported.
class CredentialPickerSelection final {
public:
    explicit CredentialPickerSelection(std::function<void(const std::string&)> onSelect);

    /// The view appeared showing this selection.
    void appeared(const std::string& selection);
    /// The model's selection is now this value.
    void changed(const std::string& selection);

private:
    std::function<void(const std::string&)> m_onSelect;
    std::optional<std::string> m_last;
};

}  // namespace CredentialPickerKit
