#!/usr/bin/env bash
# Tick lateness of the real program (its timing report, TARVEX_TIMING=1) against a bare 1 ms
# timer thread measured beside it over the same time, under a virtual display; also the
# mixer periods the program ran late.
# Usage: bench/tick_ratio.sh [build dir] [seconds, default 600]
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(realpath "${1:-build}")"
seconds="${2:-600}"
work=$(mktemp -d)
. scripts/virtual_display.sh
trap 'kill $prog $xvfb 2>/dev/null; rm -rf "$work"' EXIT
vd_display
vd_root
(cd "$work/root" && TARVEX_TIMING=1 exec "$build/tarvex" >"$work/console.txt" 2>&1) &
prog=$!
sleep 2  # start-up
TICK_SECONDS="$seconds" "$build/bench_bare_tick" --benchmark_format=csv 2>/dev/null >"$work/bare.csv"
win=$(xdotool search --onlyvisible --name "^Tarvex KX12$" | head -n 1)
xdotool windowfocus --sync "$win" 2>/dev/null || true
xdotool key --window "$win" apostrophe 2>/dev/null || true  # the window may close before xdotool is done
for _ in $(seq 50); do kill -0 "$prog" 2>/dev/null || break; sleep 0.1; done
report=$(grep '^Timing:' "$work/console.txt" || true)
[ -n "$report" ] || { echo "the program printed no timing report"; cat "$work/console.txt"; exit 1; }
program_p99=$(sed -E 's/.*p99 ([0-9]+) us.*/\1/' <<<"$report")
bare_p99=$(awk -F, 'NR > 1 && /BareTick/ { for (i = 1; i <= NF; i++) if (h[i] == "late_p99_us") print $i } NR == 1 { for (i = 1; i <= NF; i++) { gsub("\"", "", $i); h[i] = $i } }' "$work/bare.csv")
echo "program: $report"
echo "bare 1 ms thread: p99 ${bare_p99} us"
awk -v p="$program_p99" -v b="$bare_p99" 'BEGIN { if (b > 0) printf "ratio of the p99 lateness: %.2f\n", p / b }'
