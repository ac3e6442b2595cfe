#!/usr/bin/env bash
# Sets up a fresh Debian or Ubuntu machine and passes every test, three times over, and the checks
# of the code:
#  1. the whole build in Release with warnings as errors, and every test; then scripts/lint, the
#     format and the clang-tidy checks of every source, on every processor;
#  2. the whole suite again, the window's Qt Tests included, in a Debug build (with
#     _GLIBCXX_ASSERTIONS, at -Og) under AddressSanitizer and UndefinedBehaviorSanitizer;
#  3. the tests that load no Qt under ThreadSanitizer.
# Every sanitizer report is an error: the builds stop at the first (-fno-sanitize-recover=all)
# and the options below make each one fail its test.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps

jobs=$(nproc)

# A sanitizer build's first run starts the tests the Release run found longest first (ctest's
# record of each test's time); later runs keep their own record.
seed_test_costs() {
  local costs=Testing/Temporary/CTestCostData.txt
  if [ ! -f "$1/$costs" ] && [ -f "build/$costs" ]; then
    mkdir -p "$1/Testing/Temporary"
    cp "build/$costs" "$1/$costs"
  fi
}

cmake -G Ninja -S . -B build -DCMAKE_BUILD_TYPE=Release -DLINEDRIFT_WERROR=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"
scripts/lint -j "$jobs"

cmake -G Ninja -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DLINEDRIFT_SANITIZE=address,undefined \
  -DLINEDRIFT_BUILD_BENCH=OFF -DLINEDRIFT_WERROR=ON
cmake --build build-asan -j "$jobs"
seed_test_costs build-asan
ASAN_OPTIONS="halt_on_error=1:detect_leaks=1" \
  LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp" \
  UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

cmake -G Ninja -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLINEDRIFT_SANITIZE=thread \
  -DLINEDRIFT_BUILD_UI=OFF -DLINEDRIFT_BUILD_BENCH=OFF -DLINEDRIFT_WERROR=ON
cmake --build build-tsan -j "$jobs"
seed_test_costs build-tsan
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L no_qt
