#!/usr/bin/env bash
# Runs a command with an unlocked gnome-keyring (Secret Service) on the current session bus.
# The keyring lives in a temporary folder (never the user's own) and is removed afterwards.
# Without a session bus, or without the daemon, the command runs as it is and the
# keychain tests that need a Secret Service skip themselves.
set -uo pipefail

secret_service_owned() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'
}

if [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] && command -v gnome-keyring-daemon >/dev/null; then
  keyring_home=$(mktemp -d)
  trap 'rm -rf "$keyring_home"' EXIT
  # Private data and runtime folders: the keyring files, and the daemon's control socket,
  # so a daemon of another session is never reused.
  export XDG_DATA_HOME="$keyring_home/data"
  export XDG_RUNTIME_DIR="$keyring_home/run"
  mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  # Should the bus start a daemon on demand, it gets the same private folders.
  dbus-update-activation-environment XDG_DATA_HOME XDG_RUNTIME_DIR 2>/dev/null || true
  # Given a password, --unlock creates the login keyring and makes it the default
  # collection; with an empty one there is no default collection to store items in.
  # The password is random and dies with the temporary keyring.
  password=$(head -c 24 /dev/urandom | base64)
  if daemon_env=$(printf '%s' "$password" | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null); then
    eval "$daemon_env"
    # The daemon claims its bus name after it has forked; wait for it (at most 5 s).
    for _ in $(seq 50); do
      secret_service_owned && break
      sleep 0.1
    done
    if secret_service_owned; then
      export DORVALE_SECRET_SERVICE_AVAILABLE=1
    fi
  fi
  unset password daemon_env
  "$@"
  exit $?
fi
exec "$@"
