#pragma once

/// Keeps assistive technology from meeting a Qt Quick item while it is hidden. Qt Quick
/// tells a hidden item's changes (a name set, a state) all the same, and a listener that
/// asks what the item is at such an event is told it has no place on the screen (no
/// Component interface): a client that keeps that answer, as the usual AT-SPI client
/// does, never finds the item once it is shown. So a hidden item tells nothing; once
/// shown, it tells what it was named or described as meanwhile, and that it has the
/// keyboard if it has. An item not met before is first told of when the event loop
/// turns, as a listener asks then, and only if it is still shown: a block made with its
/// controls is hidden by its own bindings only after they are named.
namespace Dorvale::HiddenItemEvents {

/// Call once, after TeardownAccessibilityGuard::install(): what is not held back goes on
/// to the handler installed before.
void install();

}  // namespace Dorvale::HiddenItemEvents
