#!/usr/bin/env bash
# Makes the README's picture of the window from the real program under a virtual display:
# the larger layout, with a stick held by the mouse and a few controls moved by keys.
# Usage: tools/screenshot.sh [build dir] [output image]   (defaults: build, docs/window.png)
set -euo pipefail
cd "$(dirname "$0")/.."
bin="$(realpath "${1:-build}")/tarvex"
out="$(realpath -m "${2:-docs/window.png}")"
for tool in Xvfb xdotool import; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed (see scripts/deps.sh TEST_PACKAGES)"; exit 1; }
done
[ -x "$bin" ] || { echo "no program at $bin: build it first"; exit 1; }
work=$(mktemp -d)
. scripts/virtual_display.sh
prog=""
xvfb=""
trap '[ -n "$prog" ] && kill $prog 2>/dev/null; [ -n "$xvfb" ] && kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
vd_display
vd_root
printf '[window]\nlayout = large\n[switches]\nmomentary = trn\n' >"$work/root/filesystem/kx12/controls.ini"
(cd "$work/root" && exec "$bin" >"$work/console.txt" 2>&1) &
prog=$!
vd_window || exit 1
sleep 5  # the welcome page gives way to the main page
xdotool windowfocus --sync "$win" 2>/dev/null || true
xdotool key --window "$win" q q q q w w t t t b n z 2>/dev/null  # throttle, rudder, a knob, switches
# The right stick held up and to the right by the mouse.
xdotool mousemove --window "$win" 646 413 mousedown 1 mousemove --window "$win" 670 390 \
    sleep 0.1 mousemove --window "$win" 690 370 2>/dev/null
sleep 0.6
import -window "$win" "$out"
xdotool mouseup 1 2>/dev/null
echo "wrote $out"
