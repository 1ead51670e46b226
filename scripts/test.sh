#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs every test. The tests run inside a private D-Bus session with an unlocked
# gnome-keyring, so the keychain is tested against a real Secret Service.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=Debug -DDORVALE_SANITIZE=ON >/dev/null
cmake --build build/sanitize -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
exec dbus-run-session -- bash scripts/with-keyring.sh \
  ctest --test-dir build/sanitize --output-on-failure -j"$(nproc)" --timeout 300
