#!/usr/bin/env bash
# CPU use of the idle emulator on its main page, under a virtual display.
# Usage: bench/idle_cpu.sh [build dir] [seconds, default 60] [large]
#        ("large": the window with the drawn controls)
set -euo pipefail
cd "$(dirname "$0")/.."
bin="$(realpath "${1:-build}")/tarvex"
seconds="${2:-60}"
work=$(mktemp -d)
. scripts/virtual_display.sh
trap 'kill $prog $xvfb 2>/dev/null; rm -rf "$work"' EXIT
vd_display
vd_root
if [ "${3:-}" = large ]; then
    printf '[window]\nlayout = large\n' >"$work/root/filesystem/kx12/controls.ini"
fi
(cd "$work/root" && exec "$bin" >/dev/null 2>&1) &
prog=$!
sleep 3  # start-up
hz=$(getconf CLK_TCK)
read -r u0 s0 < <(awk '{print $14, $15}' /proc/$prog/stat)
sleep "$seconds"
read -r u1 s1 < <(awk '{print $14, $15}' /proc/$prog/stat)
awk -v u=$((u1 - u0)) -v s=$((s1 - s0)) -v hz="$hz" -v t="$seconds" 'BEGIN {
    printf "idle CPU over %d s: user %.2f s, system %.2f s, %.1f %% of one core\n", t, u/hz, s/hz, (u+s)/hz/t*100 }'
