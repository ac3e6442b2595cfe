#!/usr/bin/env bash
# Sets up a fresh Debian or Ubuntu machine, builds linedrift (Release) and starts its window.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps
cmake -G Ninja -S . -B build-release -DCMAKE_BUILD_TYPE=Release \
  -DLINEDRIFT_BUILD_TESTS=OFF -DLINEDRIFT_BUILD_BENCH=OFF
cmake --build build-release -j "$(nproc)"
if [ -x build-release/src/ui/linedrift ]; then
  exec build-release/src/ui/linedrift "$@"
fi
exec build-release/src/cli/linedrift-cli lines "$@"
