#pragma once

#include <string_view>

namespace TestSupport {

/// What the tool keeps in the support folder between commands to remember that a look
/// into the shared temporary folder found nothing of ours: not a leftover.
inline bool isTemporaryFolderLook(std::string_view name)
{
    return name.starts_with("temporary-folder-looked-");
}

}  // namespace TestSupport
