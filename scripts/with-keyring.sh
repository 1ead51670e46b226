#!/usr/bin/env bash
# Runs a command with an unlocked gnome-keyring (Secret Service) on the current session bus.
# Without a session bus, or without the daemon, the command runs as it is and the
# keychain tests that need a Secret Service skip themselves.
set -uo pipefail
if [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] && command -v gnome-keyring-daemon >/dev/null; then
  keyring_home=$(mktemp -d)
  export XDG_DATA_HOME="$keyring_home"
  eval "$(printf '' | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)" || true
  export DORVALE_SECRET_SERVICE_AVAILABLE=1
fi
exec "$@"
