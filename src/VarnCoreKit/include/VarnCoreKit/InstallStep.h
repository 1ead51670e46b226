#pragma once

namespace VarnCoreKit {

/// The moments of an install that a test can stop at (DownloadEngine::setStepHook).
enum class InstallStep {
    unpacking,        ///< the unpacking tool is about to start
    swapped,          ///< the new tree is in place (a removed one moved aside); the record is not written yet
    recording,        ///< the record is about to be written; a test may fail it here by throwing
    removingOldTree,  ///< the record names the new tree; the old one is about to be deleted
};

}  // namespace VarnCoreKit
