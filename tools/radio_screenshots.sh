#!/usr/bin/env bash
# Makes the README's pictures of the frame viewer and the telemetry window from the real
# program on the simulated chips, under a virtual display.
# Usage: tools/radio_screenshots.sh [build dir] [seconds of frames, default 20]
#        (writes docs/frame_viewer.png and docs/telemetry_injection.png)
set -euo pipefail
cd "$(dirname "$0")/.."
bin="$(realpath "${1:-build}")/tarvex"
seconds="${2:-20}"
for tool in Xvfb xdotool import; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed (see scripts/deps.sh TEST_PACKAGES)"; exit 1; }
done
[ -x "$bin" ] || { echo "no program at $bin: build it first"; exit 1; }
work=$(mktemp -d)
. scripts/virtual_display.sh
prog=""
xvfb=""
trap '[ -n "$prog" ] && kill $prog 2>/dev/null; [ -n "$xvfb" ] && kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
vd_display 1920x1080
vd_root
(cd "$work/root" && exec "$bin" --sim-radio >"$work/console.txt" 2>&1) &
prog=$!
vd_window || exit 1
sleep 5  # the welcome page gives way to the main page
xdotool mousemove --window "$win" 40 22 click 1    # Frames...
xdotool mousemove --window "$win" 117 22 click 1   # Telemetry...
sleep 1
xdotool windowfocus --sync "$win" 2>/dev/null || true
# Sticks and switches moving while the frames go out, so that the decoded values change.
for _ in $(seq "$seconds"); do
    xdotool key --window "$win" q q w e 2>/dev/null || true
    sleep 1
done
viewer=$(xdotool search --name "^Tarvex: frames$" | head -n 1)
injector=$(xdotool search --name "^Tarvex: telemetry$" | head -n 1)
import -window "$viewer" docs/frame_viewer.png
import -window "$injector" docs/telemetry_injection.png
echo "wrote docs/frame_viewer.png and docs/telemetry_injection.png"
