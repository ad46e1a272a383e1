#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once normally and once under
# AddressSanitizer + UndefinedBehaviorSanitizer; then a short bounded run of each fuzzer.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
install_missing $RUN_PACKAGES $TEST_PACKAGES
jobs="$(nproc)"

echo "== build and test (Release)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$jobs"
(cd build && ctest --output-on-failure -j"$jobs")

echo "== build and test under AddressSanitizer + UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DTARVEX_SANITIZE=ON -DTARVEX_PROGRAM=OFF -DTARVEX_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j"$jobs")

if [ -d tests/fuzz ] && ls tests/fuzz/*.cpp >/dev/null 2>&1; then
    echo "== fuzzing (bounded)"
    bash tests/fuzz/run_fuzzers.sh
fi
