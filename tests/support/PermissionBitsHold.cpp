// Preloaded into a program under test (LD_PRELOAD): from its start the program is held to
// the permission bits of files and folders even when it runs as root, as an ordinary user
// is (see PermissionBitsObeyed). Standalone: it links nothing of ours.
#include "PermissionBitsObeyed.h"

namespace {

// Made as the library loads, before the program starts a thread.
const TestSupport::PermissionBitsObeyed heldToTheBits;

}  // namespace
