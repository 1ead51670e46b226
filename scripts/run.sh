#!/usr/bin/env bash
# Installs what is missing, builds the optimized program and runs it: with no arguments
# the windowed application, with arguments the command-line tool, e.g.
# scripts/run.sh software list
# Standard output carries only the program's output (set-up and build messages go to
# standard error); the script ends with the program's exit status.
set -euo pipefail
cd "$(dirname "$0")/.."
bundle="$PWD/build/release/Dorvale.app"
if [ $# -eq 0 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "Dorvale needs a graphical display (set DISPLAY or WAYLAND_DISPLAY); without one use the command-line tool: bash scripts/run.sh <command>" >&2
  exit 69
fi
bash scripts/setup.sh >&2
# With nothing changed Ninja does nothing, where make re-ran the QML type registration
# and relinked the QML libraries and the window each time; and it runs CMake again by
# itself when a CMakeLists.txt changes, so the folder is configured only once. A folder
# configured earlier with make is configured anew.
if [ -f build/release/CMakeCache.txt ] && ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' build/release/CMakeCache.txt; then
  rm -rf build/release
fi
if [ ! -f build/release/build.ninja ]; then
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DDORVALE_BUILD_TESTS=OFF >&2
fi
# Only the programs this run starts, so a changed kit relinks them and not the timing
# programs beside them: the tool (its entry, which builds the commands it hands over to),
# and for the window, or `open`, which starts it, the window as well.
targets=(dorvale)
if [ $# -eq 0 ] || [ "$1" = open ]; then
  targets+=(Dorvale)
fi
cmake --build build/release -j"$(nproc)" --target "${targets[@]}" >&2
if [ $# -eq 0 ]; then
  exec "$bundle/Contents/MacOS/Dorvale"
fi
exec "$bundle/Contents/Helpers/dorvale" "$@"
