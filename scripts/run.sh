#!/usr/bin/env bash
# Installs what is missing, builds the optimized program and runs the command-line tool
# with the given arguments, e.g. scripts/run.sh software list
# Standard output carries only the tool's output (set-up and build messages go to
# standard error); the script ends with the tool's exit status.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh >&2
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DDORVALE_BUILD_TESTS=OFF >&2
cmake --build build/release -j"$(nproc)" >&2
exec "$PWD/build/release/Dorvale.app/Contents/Helpers/dorvale" "$@"
