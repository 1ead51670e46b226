#pragma once

#include <string>

namespace ClipboardActionUIKit {

/// The general pasteboard (the GUI's clipboard adapter); tests use a fake.
class Pasteboard {
public:
    virtual ~Pasteboard() = default;
    /// Clears the pasteboard and puts the text on it as plain text.
    virtual void setPlainText(const std::string& text) = 0;
};

}  // namespace ClipboardActionUIKit
