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

# ctest runs every test in a process of its own, which hides a test that only passes on what
# another test left behind (or only on a fresh process). One run of each binary in a shuffled
# order finds those; the fixed seed gives the same order on every run.
shuffle_seed=1
echo "== each test binary in one process, shuffled (seed $shuffle_seed)"
for t in build/test_*; do
    [ -f "$t" ] && [ -x "$t" ] || continue
    echo "-- ${t#build/}"
    (cd build && "./${t#build/}" --gtest_shuffle --gtest_random_seed="$shuffle_seed" --gtest_brief=1)
done

echo "== build and test under AddressSanitizer + UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DTARVEX_SANITIZE=ON -DTARVEX_PROGRAM=OFF -DTARVEX_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j"$jobs")

if [ -d tests/fuzz ] && ls tests/fuzz/*.cpp >/dev/null 2>&1; then
    echo "== fuzzing (bounded)"
    bash tests/fuzz/run_fuzzers.sh
fi
