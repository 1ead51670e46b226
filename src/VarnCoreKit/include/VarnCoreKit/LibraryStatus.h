#pragma once

namespace VarnCoreKit {

/// The local install status of a catalogue item.
enum class LibraryStatus { notInstalled, installed, updateAvailable };

}  // namespace VarnCoreKit
