#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs every test. The tests run inside a private D-Bus session with an unlocked
# gnome-keyring, so the keychain is tested against a real Secret Service. The GUI tests
# draw offscreen; the windows they grab are kept in build/screenshots.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# Ninja keeps all cores busy to the end of the build, which make does not. A folder
# configured earlier with make is configured anew.
if [ -f build/sanitize/CMakeCache.txt ] && ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' build/sanitize/CMakeCache.txt; then
  rm -rf build/sanitize
fi
# Each target's sources are compiled in batches: a third of the build time.
cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDORVALE_SANITIZE=ON -DCMAKE_UNITY_BUILD=ON >/dev/null
cmake --build build/sanitize -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
# Only this run's screenshots: stale ones of renamed tests must not linger.
rm -rf build/sanitize/screenshots build/screenshots
status=0
dbus-run-session -- bash scripts/with-keyring.sh \
  ctest --test-dir build/sanitize --output-on-failure -j"$(nproc)" --timeout 300 || status=$?
if [ -d build/sanitize/screenshots ]; then
  cp -r build/sanitize/screenshots build/screenshots
  echo "Screenshots: $PWD/build/screenshots ($(ls build/screenshots | wc -l) files)"
fi
exit "$status"
