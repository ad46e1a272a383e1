#!/usr/bin/env bash
# Instructions per call of one function inside a benchmark, counted by callgrind (the same
# count on any load of the machine).
# Usage: bench/instructions.sh <benchmark binary> <benchmark filter> <function name>
# Example: bench/instructions.sh build/bench_mixer All88 MIXER_CalcChannels
set -euo pipefail
bin="$1" filter="$2" fn="$3"
out=$(mktemp)
trap 'rm -f "$out"' EXIT
valgrind --tool=callgrind --callgrind-out-file="$out" "--toggle-collect=*${fn}*" \
    "$bin" --benchmark_filter="$filter" --benchmark_min_time="${MIN_TIME:-0.3}" >/dev/null 2>&1
total=$(callgrind_annotate "$out" 2>/dev/null | awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1; exit }')
# Calls of the function from every call site; callgrind names a function once as "(id) name"
# and by its id alone after that.
calls=$(awk -v fn="$fn" '
    /^c?fn=\([0-9]+\) / { id = $1; sub(/^c?fn=/, "", id); if (index($0, fn)) ids[id] = 1 }
    /^cfn=\([0-9]+\)/ { id = $1; sub(/^cfn=/, "", id); want = (id in ids); next }
    /^calls=/ { if (want) { split($1, c, "="); n += c[2] } want = 0 }
    END { print n + 0 }' "$out")
if [ -z "$total" ] || [ "$calls" -eq 0 ]; then
    echo "no calls of $fn were counted" >&2
    exit 1
fi
echo "$fn: $((total / calls)) instructions per call ($calls calls)"
