#!/usr/bin/env bash
# Heap calls made in the clock context of the real program: the radio on the simulated chips,
# every frame captured (frame viewer open, --frames log) and telemetry injected (injection
# window open), under a virtual display. The clock thread is named "tarvex-clock"; a preloaded
# counter (heap_by_thread.c) counts heap calls by thread name.
# Usage: bench/clock_heap.sh [build dir] [seconds, default 30]
set -euo pipefail
cd "$(dirname "$0")/.."
bin="$(realpath "${1:-build}")/tarvex"
seconds="${2:-30}"
work=$(mktemp -d)
. scripts/virtual_display.sh
prog=""
trap 'kill $prog $xvfb 2>/dev/null; [ -n "${KEEP:-}" ] && cp -r "$work" "$KEEP"; rm -rf "$work"' EXIT
cc -O2 -shared -fPIC -o "$work/heap_by_thread.so" bench/heap_by_thread.c
vd_display
vd_root
(cd "$work/root" && HEAP_WATCH_THREAD=tarvex-clock LD_PRELOAD="$work/heap_by_thread.so" \
    exec "$bin" --sim-radio --frames "$work/frames.jsonl" >"$work/console.txt" 2>&1) &
prog=$!
vd_window || exit 1
sleep 1
grep -qx tarvex-clock /proc/$prog/task/*/comm || { echo "no thread named tarvex-clock"; exit 1; }
xdotool mousemove --window "$win" 40 22 click 1    # Frames...
sleep 0.5
xdotool mousemove --window "$win" 117 22 click 1   # Telemetry...
sleep "$seconds"
xdotool windowfocus --sync "$win" 2>/dev/null || true
xdotool key --window "$win" apostrophe 2>/dev/null || true  # the power key: the program ends
for _ in $(seq 100); do kill -0 "$prog" 2>/dev/null || break; sleep 0.1; done
prog=""
echo "$(wc -l <"$work/frames.jsonl") frames captured in ${seconds} s (protocols step in milliseconds here)"
grep "^heap calls:" "$work/console.txt"
