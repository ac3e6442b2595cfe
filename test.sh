#!/usr/bin/env bash
# Sets up a fresh Debian or Ubuntu machine and passes every test: the whole build with warnings as
# errors, then the tests that do not load Qt again under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps

jobs=$(nproc)
cmake -G Ninja -S . -B build -DCMAKE_BUILD_TYPE=Release -DLINEDRIFT_WERROR=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

cmake -G Ninja -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLINEDRIFT_SANITIZE=thread \
  -DLINEDRIFT_BUILD_UI=OFF -DLINEDRIFT_BUILD_BENCH=OFF -DLINEDRIFT_WERROR=ON
cmake --build build-tsan -j "$jobs"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L no_qt
