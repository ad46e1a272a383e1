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
top="$(pwd)/build-fuzz"  # absolute: a fuzzer may change its working directory
status=0
for src in tests/fuzz/*.cpp; do
    name=$(basename "$src" .cpp)
    corpus="$top/corpus/$name"
    mkdir -p "$corpus"
    # Seeds from the shipped data directory.
    case "$name" in
        fuzz_ini) cp -n $(find filesystem/kx12 -name '*.ini') "$corpus"/ 2>/dev/null || true ;;
        fuzz_image) for f in $(find filesystem/kx12 -name '*.pbm'); do cp -n "$f" "$corpus/$(basename "$f")"; done ;;
        fuzz_config)
            i=0
            for f in filesystem/kx12/models/model1.ini filesystem/kx12/layout/default.ini \
                     filesystem/kx12/tx.ini filesystem/kx12/hardware.ini; do
                [ -f "$f" ] && { printf "\\x$(printf %02x $i)"; cat "$f"; } >"$corpus/seed$i"
                i=$((i + 1))
            done ;;
    esac
    echo "-- $name for ${seconds}s"
    if ! (cd "$top" && ./"$name" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
            -artifact_prefix="$top/crashes/$name-" "$corpus" >"$top/fuzz-$name.log" 2>&1); then
        echo "FAIL: $name found a crash:"
        tail -n 40 "$top/fuzz-$name.log"
        status=1
    else
        grep -E "^Done|DONE" "$top/fuzz-$name.log" | tail -n 1 || true
    fi
done
exit $status
