#!/usr/bin/env bash
# Installs what is missing, builds the optimized program and runs it.
# Arguments go to the command-line tool, e.g. scripts/run.sh software list
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DDORVALE_BUILD_TESTS=OFF >/dev/null
cmake --build build/release -j"$(nproc)"
bundle="$PWD/build/release/Dorvale.app"
cli="$bundle/Contents/Helpers/dorvale"
if [ -x "$cli" ]; then
  exec "$cli" "$@"
fi
echo "Built the application bundle: $bundle"
