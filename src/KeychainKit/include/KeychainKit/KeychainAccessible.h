#pragma once

namespace KeychainKit::KeychainAccessible {

/// The accessibility classes of a keychain item, as the text a store keeps and writes
/// with every item. A Secret Service keeps items in a collection that is unlocked with
/// the user's session and stored on this machine only, so its backend records the class
/// but has nothing further to enforce.
inline constexpr const char* whenUnlocked = "ak";
inline constexpr const char* whenUnlockedThisDeviceOnly = "aku";
inline constexpr const char* afterFirstUnlock = "ck";
inline constexpr const char* afterFirstUnlockThisDeviceOnly = "cku";
inline constexpr const char* whenPasscodeSetThisDeviceOnly = "akpu";

}  // namespace KeychainKit::KeychainAccessible
