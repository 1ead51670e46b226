#pragma once

#include "ClipboardActionUIKit/Pasteboard.h"

namespace Dorvale {

/// The general pasteboard: the application's clipboard.
class ClipboardPasteboard final : public ClipboardActionUIKit::Pasteboard {
public:
    void setPlainText(const std::string& text) override;
};

}  // namespace Dorvale
