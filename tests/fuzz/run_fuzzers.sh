#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a short, bounded time.
# A crash fails the run; its input is kept in build-fuzz/crashes/ to become a test case.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds="${FUZZ_SECONDS:-20}"
if ! command -v clang++ >/dev/null 2>&1; then
    echo "SKIPPED: clang++ is not installed, no fuzzing"
    exit 0
fi
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVEX_FUZZ=ON \
    -DTARVEX_TESTS=OFF -DTARVEX_PROGRAM=OFF -DTARVEX_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)"
mkdir -p build-fuzz/crashes
status=0
for src in tests/fuzz/*.cpp; do
    name=$(basename "$src" .cpp)
    corpus="build-fuzz/corpus/$name"
    mkdir -p "$corpus"
    [ -d "tests/fuzz/seeds/$name" ] && cp -n tests/fuzz/seeds/"$name"/* "$corpus"/ 2>/dev/null || true
    echo "-- $name for ${seconds}s"
    if ! (cd build-fuzz && ./"$name" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
            -artifact_prefix=crashes/"$name"- "corpus/$name" >"fuzz-$name.log" 2>&1); then
        echo "FAIL: $name found a crash:"
        tail -n 40 "build-fuzz/fuzz-$name.log"
        status=1
    else
        grep -E "^Done|DONE" "build-fuzz/fuzz-$name.log" | tail -n 1 || true
    fi
done
exit $status
