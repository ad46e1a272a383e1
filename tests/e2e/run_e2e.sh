#!/usr/bin/env bash
# End-to-end check of the real program: starts tarvex under a virtual X server, drives it
# with keys, reads its console and screenshots of its window.
# Usage: run_e2e.sh <tarvex binary> <source dir> <wm_delete tool>
set -u
bin="$(realpath "$1")"
src="$2"
wm_delete="$3"

for tool in Xvfb xdpyinfo xdotool import convert; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIPPED: $tool is not installed, so the program cannot be started under a virtual display"
        exit 77
    fi
done

work=$(mktemp -d)
xvfb_pid=""
prog_pid=""
cleanup() {
    [ -n "$prog_pid" ] && kill "$prog_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    [ -n "${E2E_KEEP:-}" ] && cp -r "$work" "$E2E_KEEP"; rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    echo "--- console ---"
    cat "$work/console.txt" 2>/dev/null
    exit 1
}

# A display of our own. Other test runs may start X servers at the same moment, so pick a
# random number, wait until the server answers, and try another number if it did not start.
# It is large enough that the radio windows open beside the transmitter window, not over it.
export DISPLAY=""
for _ in $(seq 10); do
    n=$((RANDOM % 500 + 100))
    [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 50); do
        if xdpyinfo -display ":$n" >/dev/null 2>&1; then
            export DISPLAY=":$n"
            break
        fi
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.1
    done
    [ -n "$DISPLAY" ] && break
    kill "$xvfb_pid" 2>/dev/null
    xvfb_pid=""
done
[ -n "$DISPLAY" ] || fail "Xvfb did not start"

prog_args=()  # extra arguments of the next start
prog_env=()   # extra environment of the next start
start_program() {  # "usb": run inside a copy of the data directory itself, so none is found
    rm -rf "$work/root"
    if [ "${1:-}" = usb ]; then
        cp -r "$src/filesystem/kx12" "$work/root"
    else
        mkdir -p "$work/root/filesystem"
        cp -r "$src/filesystem/kx12" "$work/root/filesystem/kx12"
        # The pilot's control settings for this run, when a check sets them.
        [ -n "${controls_ini:-}" ] && printf '%b' "$controls_ini" >"$work/root/filesystem/kx12/controls.ini"
        # The current model of this run, when a check brings its own.
        [ -n "${model_ini:-}" ] && printf '%b' "$model_ini" >"$work/root/filesystem/kx12/models/model1.ini"
    fi
    for _ in 1 2 3 4 5; do
        (cd "$work/root" && exec env "${prog_env[@]}" "$bin" "${prog_args[@]}" >"$work/console.txt" 2>&1) &
        prog_pid=$!
        win=""
        for _ in $(seq 100); do
            win=$(xdotool search --name "^Tarvex KX12$" 2>/dev/null | head -n 1)
            [ -n "$win" ] && break
            kill -0 "$prog_pid" 2>/dev/null || break
            sleep 0.1
        done
        [ -n "$win" ] && break
        kill -0 "$prog_pid" 2>/dev/null && break
        # The server resets whenever its last client leaves (one of our own tools, too) and
        # refuses connections meanwhile: a program that met it doing so is started again.
        wait "$prog_pid" 2>/dev/null
        prog_pid=""
        grep -q "^Can't open display" "$work/console.txt" || break
        sleep 0.2
    done
    [ -n "$win" ] || fail "the window did not appear"
    sleep 0.5
}

wait_exit() {  # waits for the program to end and sets $status (runs in this shell: only
               # the shell that started the program can collect its exit status)
    status=timeout
    for _ in $(seq 100); do
        if ! kill -0 "$prog_pid" 2>/dev/null; then
            wait "$prog_pid"
            status=$?
            prog_pid=""
            return
        fi
        sleep 0.1
    done
}

shot() { timeout 20 import -window "$win" "$1" 2>/dev/null || fail "screenshot failed"; }

# 1. Start-up: console messages, window size, the screen box shows the background colour.
start_program
grep -q "^Start$" "$work/console.txt" || fail "no start message"
grep -q "Changing directory to: 'filesystem/kx12'" "$work/console.txt" || fail "data directory not mounted"
# The screen box (0,47)-(395,280) shows the screen's blue background once the firmware drew
# it; on a loaded machine that can take a moment.
drawn=no
for _ in $(seq 50); do
    shot "$work/start.png"
    blue=$(convert "$work/start.png" -crop 396x234+0+47 +repage -fill black +opaque "rgb(0,0,255)" -format "%[fx:mean]" info:)
    if awk -v b="$blue" 'BEGIN { exit !(b > 0.02) }'; then drawn=yes; break; fi
    sleep 0.2
done
size=$(convert "$work/start.png" -format "%wx%h" info:)
[ "$size" = "736x328" ] || fail "window is $size, expected 736x328"
[ "$drawn" = yes ] || fail "screen box shows no background colour"

# 2. Keys: "e" raises the throttle stick, which shows in the value panel (RIGHT_V field).
convert "$work/start.png" -crop 60x15+506+45 +repage "$work/field_before.png"
xdotool windowfocus --sync "$win" 2>/dev/null
xdotool key --window "$win" e e e
changed=no
for _ in $(seq 25); do
    sleep 0.2
    shot "$work/keys.png"
    convert "$work/keys.png" -crop 60x15+506+45 +repage "$work/field_after.png"
    diff_px=$(compare -metric AE "$work/field_before.png" "$work/field_after.png" null: 2>&1 | cut -d' ' -f1)
    if [ "${diff_px%.*}" -gt 0 ] 2>/dev/null; then changed=yes; break; fi
done
[ "$changed" = yes ] || fail "the stick key did not change the value panel"

# 3. The power key saves the changed model and ends the program with status 0.
model="filesystem/kx12/models/model1.ini"
xdotool key --window "$win" shift+q
sleep 0.3
xdotool key --window "$win" apostrophe
wait_exit
[ "$status" = "0" ] || fail "power key: exit status $status"
cmp -s "$src/$model" "$work/root/$model" && fail "the power key did not save the changed model"

# 4. Closing the window asks first. Return picks "Save & Exit", the answer that loses
#    nothing; Escape goes back to the transmitter; only a click on "Exit" discards. A trim
#    step changes the model first, so the model file shows which answer saved.
ask_close() {  # closes the window and sets $dlg to the question's window
    "$wm_delete" "$win" || fail "could not ask the window to close"
    dlg=""
    for _ in $(seq 50); do
        dlg=$(xdotool search --onlyvisible --name "^Tarvex KX12: close$" 2>/dev/null | head -n 1)
        [ -n "$dlg" ] && break
        sleep 0.1
    done
    [ -n "$dlg" ] || fail "no question on closing the window"
    kill -0 "$prog_pid" 2>/dev/null || fail "the program ended before the question was answered"
    sleep 0.3
}
saved() { if cmp -s "$src/$1" "$work/root/$1"; then echo no; else echo yes; fi; }

start_program
xdotool windowfocus --sync "$win" 2>/dev/null
xdotool key --window "$win" shift+q shift+q shift+q
sleep 0.5
ask_close
xdotool key --window "$dlg" Escape 2>/dev/null
sleep 0.5
kill -0 "$prog_pid" 2>/dev/null || fail "Escape on the close question ended the program"
[ "$(saved "$model")" = no ] || fail "Escape on the close question saved"
ask_close
xdotool key --window "$dlg" Return 2>/dev/null
wait_exit
[ "$status" = "0" ] || fail "close dialog (Return): exit status $status"
[ "$(saved "$model")" = yes ] || fail "Return (\"Save & Exit\") did not save the changed model"

start_program
xdotool windowfocus --sync "$win" 2>/dev/null
xdotool key --window "$win" shift+q shift+q shift+q
sleep 0.5
ask_close
xdotool mousemove --window "$dlg" 255 81 click 1 2>/dev/null  # the "Exit" button
wait_exit
[ "$status" = "0" ] || fail "close dialog (Exit): exit status $status"
[ "$(saved "$model")" = no ] || fail "\"Exit\" saved the changed model"

# 5. The console shows the firmware's lines only: no complaints of the sound libraries.
if grep -qE "^(ALSA lib|Cannot connect|jack server|Jack)" "$work/console.txt"; then
    fail "the sound libraries printed to the console"
fi

# 6. USB mode, started from inside a data directory (none below it): the logo shows at once,
#    and "Save & Exit" writes nothing, since no settings or model were loaded.
start_program usb
drawn=no
for _ in $(seq 25); do
    shot "$work/usb.png"
    white=$(convert "$work/usb.png" -crop 396x234+0+47 +repage -fill black +opaque "rgb(255,255,255)" -format "%[fx:mean]" info:)
    if awk -v b="$white" 'BEGIN { exit !(b > 0.005) }'; then drawn=yes; break; fi
    sleep 0.2
done
[ "$drawn" = yes ] || fail "USB mode shows no logo"
ask_close
xdotool key --window "$dlg" Return 2>/dev/null
wait_exit
[ "$status" = "0" ] || fail "USB mode close: exit status $status"
for f in tx.ini models/default.ini models/model1.ini; do
    cmp -s "$src/filesystem/kx12/$f" "$work/root/$f" || fail "USB mode \"Save & Exit\" rewrote $f"
done
[ -e "$work/root/tx.tmp" ] && fail "USB mode left a temporary file"

# 7. The larger window with the drawn controls: a drag on a stick moves its two values in the
#    panel and the channel it mixes into; let go, it springs back (centring is on); a switch
#    marked momentary returns when its key or the mouse button is let go.
crop() { convert "$1" -crop "$2" +repage "$3"; }
differs() {  # two images differ in some pixel
    local px
    px=$(compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1)
    [ "${px%.*}" -gt 0 ] 2>/dev/null
}
# Waits until the window's region $1 differs (or, with "same", no longer differs) from $2.
wait_region() {
    local geometry=$1 reference=$2 want=$3
    for _ in $(seq 25); do
        shot "$work/now.png"
        crop "$work/now.png" "$geometry" "$work/now_region.png"
        if differs "$work/now_region.png" "$reference"; then
            [ "$want" = differs ] && return 0
        else
            [ "$want" = same ] && return 0
        fi
        sleep 0.2
    done
    return 1
}
RIGHT_H_FIELD=60x15+506+5
RIGHT_V_FIELD=60x15+506+45
GEAR0_FIELD=60x15+666+65
CH1_FIELD=50x15+456+243
controls_ini='[window]\nlayout = large\n[mouse]\ncenter = on\n[switches]\nmomentary = gear, trn\n'
start_program
controls_ini=""
shot "$work/large.png"
size=$(convert "$work/large.png" -format "%wx%h" info:)
[ "$size" = "736x528" ] || fail "larger window is $size, expected 736x528"
grep -q "not understood" "$work/console.txt" && fail "the controls file was not understood"
for f in RIGHT_H RIGHT_V GEAR0 CH1; do
    geometry_var="${f}_FIELD"
    crop "$work/large.png" "${!geometry_var}" "$work/${f}_rest.png"
done
# The right stick's square is at (571, 338), 150 pixels wide: drag from its centre to the
# top right corner and hold it there.
xdotool mousemove --window "$win" 646 413 mousedown 1 mousemove --window "$win" 680 380 \
    sleep 0.1 mousemove --window "$win" 718 342 2>/dev/null
wait_region "$RIGHT_H_FIELD" "$work/RIGHT_H_rest.png" differs || fail "a drag on the right stick did not move RIGHT_H"
wait_region "$RIGHT_V_FIELD" "$work/RIGHT_V_rest.png" differs || fail "a drag on the right stick did not move RIGHT_V"
wait_region "$CH1_FIELD" "$work/CH1_rest.png" differs || fail "a drag on the right stick did not reach channel 1"
crop "$work/now.png" 150x150+571+338 "$work/gimbal_held.png"
xdotool mouseup 1 2>/dev/null
wait_region "$RIGHT_H_FIELD" "$work/RIGHT_H_rest.png" same || fail "the released stick did not centre (RIGHT_H)"
wait_region "$RIGHT_V_FIELD" "$work/RIGHT_V_rest.png" same || fail "the released stick did not centre (RIGHT_V)"
crop "$work/now.png" 150x150+571+338 "$work/gimbal_rest.png"
differs "$work/gimbal_held.png" "$work/gimbal_rest.png" || fail "the drawn stick did not follow the mouse"
# The left stick's vertical axis is the throttle in stick mode 2: it does not centre, and the
# main page's throttle value box ("-100%" at the right of the screen) shows where it went.
main_page=no
for _ in $(seq 50); do  # the welcome page gives way to the main page first
    shot "$work/now.png"
    white=$(convert "$work/now.png" -crop 70x20+292+97 +repage -fill black +opaque "rgb(255,255,255)" -format "%[fx:mean]" info:)
    if awk -v b="$white" 'BEGIN { exit !(b > 0.02) }'; then main_page=yes; break; fi
    sleep 0.2
done
[ "$main_page" = yes ] || fail "the main page's throttle value did not show"
crop "$work/now.png" 70x20+292+97 "$work/thr_box_rest.png"
crop "$work/now.png" 60x15+506+25 "$work/LEFT_V_rest.png"
xdotool mousemove --window "$win" 90 480 mousedown 1 mousemove --window "$win" 90 420 \
    sleep 0.1 mousemove --window "$win" 90 345 2>/dev/null
sleep 0.3
xdotool mouseup 1 2>/dev/null
wait_region 70x20+292+97 "$work/thr_box_rest.png" differs || fail "the throttle stick dragged up did not reach the main page"
sleep 0.5
wait_region 60x15+506+25 "$work/LEFT_V_rest.png" differs || fail "the throttle stick centred or fell back on release"
# The gear switch, marked momentary: held by its key, then by the mouse on its drawing.
xdotool windowfocus --sync "$win" 2>/dev/null
xdotool keydown --window "$win" z 2>/dev/null
wait_region "$GEAR0_FIELD" "$work/GEAR0_rest.png" differs || fail "the momentary gear key did not move the switch"
xdotool keyup --window "$win" z 2>/dev/null
wait_region "$GEAR0_FIELD" "$work/GEAR0_rest.png" same || fail "the momentary gear switch did not return on key release"
xdotool mousemove --window "$win" 344 465 mousedown 1 2>/dev/null
wait_region "$GEAR0_FIELD" "$work/GEAR0_rest.png" differs || fail "a click on the drawn gear switch did not move it"
xdotool mouseup 1 2>/dev/null
wait_region "$GEAR0_FIELD" "$work/GEAR0_rest.png" same || fail "the momentary gear switch did not return on mouse release"
# A switch that is not momentary stays: the elevator dual rate (key "c", field ELE DR0).
crop "$work/now.png" 60x15+506+205 "$work/ele_rest.png"
xdotool key --window "$win" c 2>/dev/null
wait_region 60x15+506+205 "$work/ele_rest.png" differs || fail "the elevator dual-rate key did not move its switch"
sleep 0.5
wait_region 60x15+506+205 "$work/ele_rest.png" differs || fail "a switch that is not momentary returned"
kill "$prog_pid" 2>/dev/null
wait "$prog_pid" 2>/dev/null
prog_pid=""

# 8. The radio views. --frames on a 10 s run writes valid JSON Lines with data frames whose
#    channels are decoded, on the echo bus and on the chip simulators; the "Frames..." button
#    opens the frame viewer beside the transmitter, "Telemetry..." the injection window.
for mode in echo sim; do
    frames="$work/frames-$mode.jsonl"
    prog_args=(--frames "$frames")
    [ "$mode" = sim ] && prog_args+=(--sim-radio)
    # The server resets when its last client leaves: wait until it answers again.
    for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
    start_program
    if [ "$mode" = sim ]; then
        grep -q "^Radio: chip simulators$" "$work/console.txt" || fail "--sim-radio: no simulator message"
        xdotool mousemove --window "$win" 117 22 click 1
        injector=""
        for _ in $(seq 50); do
            injector=$(xdotool search --name "^Tarvex: telemetry$" 2>/dev/null | head -n 1)
            [ -n "$injector" ] && break
            sleep 0.1
        done
        [ -n "$injector" ] || fail "the Telemetry button did not open the injection window"
    else
        xdotool mousemove --window "$win" 40 22 click 1
        viewer=""
        for _ in $(seq 50); do
            viewer=$(xdotool search --name "^Tarvex: frames$" 2>/dev/null | head -n 1)
            [ -n "$viewer" ] && break
            sleep 0.1
        done
        [ -n "$viewer" ] || fail "the Frames button did not open the frame viewer"
    fi
    sleep 10
    xdotool windowfocus --sync "$win" 2>/dev/null
    xdotool key --window "$win" apostrophe
    wait_exit
    [ "$status" = "0" ] || fail "--frames ($mode): exit status $status"
    [ -s "$frames" ] || fail "--frames ($mode): no frames written"
    if command -v python3 >/dev/null 2>&1; then
        python3 - "$frames" <<'PY' || fail "--frames ($mode): not valid JSON Lines with decoded data frames"
import json, sys
data = 0
for line in open(sys.argv[1]):
    r = json.loads(line)
    for key in ("seq", "t_ms", "chip", "protocol", "channel", "freq_khz", "kind", "payload", "dropped"):
        assert key in r, key
    if r["kind"] == "data" and r.get("channels"):
        data += 1
assert data > 0, "no decoded data frame"
PY
    else
        grep -q '"kind":"data".*"channels":{' "$frames" || fail "--frames ($mode): no decoded data frame"
    fi
done
prog_args=()

# 9. Injected telemetry on the main page. A FrSky two-way model shows cell 1 ("C1") in a small
#    box at unit (50, 6) and sounds its first alarm at or below 3.40 V. Both radio windows open
#    from their buttons; the cell's slider in the injection window sets the voltage the way a
#    pilot would (dragged to its end, then stepped with the arrow keys), and the box shows it.
#    There is no OCR: the model's name spells the texts the box must show, "4.10V 3.50V 3.30 3.20",
#    and the firmware draws it in the same font, so each character cell of the box (12 x 18
#    pixels in the halved screen, on the same grid) is compared with a cell of the name. The
#    sound goes to a file through the sound library's file plugin (the program's home holds
#    the configuration): the alarm's tune plays while the cell is low, and only then.
model_ini='name=4.10V 3.50V 3.30 3.20\nmixermode=Advanced\ntype=plane\n[radio]\nprotocol=Frsky\nnum_channels=8\n'
model_ini+='fixed_id=4321\ntx_power=150mW\n\n[protocol_opts]\nTelemetry=On\n\n[channel3]\ntemplate=simple\n'
model_ini+='[mixer]\nsrc=THR\ndest=Ch3\n\n[telemalarm1]\nsource=C1\nabove=1\nvalue=340\n\n[safety]\n\n'
model_ini+='[gui-66x26]\nSmall-box=50,6,C1\n'
mkdir -p "$work/home"
printf 'pcm.!default {\n type file\n slave.pcm "null"\n file "%s"\n format "raw"\n}\n' "$work/sound.raw" \
    >"$work/home/.asoundrc"
prog_args=(--sim-radio)
prog_env=(HOME="$work/home")
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
start_program
model_ini=""
prog_args=()
prog_env=()
grep -qE "Failed to parse|Couldn't|Unknown" "$work/console.txt" && fail "the FrSky model was not read cleanly"
# Character cell $2 of the model's name, or of the cell's box (at x = 300, y = 101), cut from
# the window shot $1 into $3.
name_cell() { crop "$1" "12x18+$((12 * $2))+47" "$3"; }
box_cell() { crop "$1" "12x18+$((300 + 12 * $2))+101" "$3"; }
same_png() { local px; px=$(compare -metric AE "$1" "$2" null: 2>&1); [ "$px" = 0 ]; }
drawn_png() {  # some of the text's white in the image
    local white
    white=$(convert "$1" -fill black +opaque "rgb(255,255,255)" -format "%[fx:mean]" info:)
    awk -v w="$white" 'BEGIN { exit !(w > 0) }'
}
box_reads() {  # in shot $1, $4 cells of the box from cell $2 show the name's cells from $3
    local k
    for ((k = 0; k < $4; k++)); do
        box_cell "$1" $(($2 + k)) "$work/cell_a.png" && name_cell "$work/name.png" $(($3 + k)) "$work/cell_b.png" \
            && same_png "$work/cell_a.png" "$work/cell_b.png" || return 1
    done
}
wait_box() {  # waits until the box reads as box_reads "$@" says; the shot stays in $work/box.png
    for _ in $(seq 60); do
        shot "$work/box.png"
        box_reads "$work/box.png" "$@" && return 0
        sleep 0.25
    done
    return 1
}
sound_bytes() { if [ -e "$work/sound.raw" ]; then stat -c %s "$work/sound.raw"; else echo 0; fi; }
find_window() {  # waits for the window named $1 and prints its id
    local id=""
    for _ in $(seq 50); do
        id=$(xdotool search --name "^$1\$" 2>/dev/null | head -n 1)
        [ -n "$id" ] && break
        sleep 0.1
    done
    echo "$id"
}
beside() {  # window $1 does not cover the transmitter window
    local WINDOW X Y WIDTH HEIGHT SCREEN mx my mw mh
    eval "$(xdotool getwindowgeometry --shell "$win")"
    mx=$X my=$Y mw=$WIDTH mh=$HEIGHT
    eval "$(xdotool getwindowgeometry --shell "$1")"
    [ "$X" -ge $((mx + mw)) ] || [ "$Y" -ge $((my + mh)) ]
}
# The main page: the name drawn, the box showing something other than 4.10 V before any value
# was injected (it shows "0V").
C1_BOX=70x20+292+97
main_page=no
for _ in $(seq 50); do
    shot "$work/name.png"
    white=$(convert "$work/name.png" -crop "$C1_BOX" +repage -fill black +opaque "rgb(255,255,255)" -format "%[fx:mean]" info:)
    if awk -v b="$white" 'BEGIN { exit !(b > 0.01) }'; then main_page=yes; break; fi
    sleep 0.2
done
[ "$main_page" = yes ] || fail "the main page did not show the cell's box"
for i in 0 1 2 3 4 6 7 8 9 10 12 13 14 15 17 18 19 20; do
    name_cell "$work/name.png" "$i" "$work/cell_b.png"
    drawn_png "$work/cell_b.png" || fail "the model's name is not drawn"
done
box_reads "$work/name.png" 0 0 5 && fail "the cell's box shows 4.10 V before any value was injected"
# The start-up tune has played by now, where the sound library can write to a file.
sound=yes
[ "$(sound_bytes)" -gt 0 ] || { sound=no; echo "note: no sound captured, the alarm is checked on the screen only"; }
xdotool mousemove --window "$win" 40 22 click 1
viewer=$(find_window "Tarvex: frames")
[ -n "$viewer" ] || fail "the Frames button did not open the frame viewer"
xdotool mousemove --window "$win" 117 22 click 1
injector=$(find_window "Tarvex: telemetry")
[ -n "$injector" ] || fail "the Telemetry button did not open the injection window"
beside "$viewer" || fail "the frame viewer opened over the transmitter window"
beside "$injector" || fail "the injection window opened over the transmitter window"
# The injection window sends its first values at once: cell 1 at 4.10 V.
wait_box 0 0 5 || fail "the injection window's first cell voltage (4.10 V) did not reach the main page"
# The slider of CELL1 (the third value row, centre 128 pixels down): dragged past its right
# end it holds 8.19 V, then 469 steps down make 3.50 V, above the alarm all the way.
set_cell() {  # presses key $2 $1 times on the focused slider
    timeout 10 xdotool windowfocus --sync "$injector" 2>/dev/null
    xdotool key --window "$injector" --repeat "$1" --delay 1 "$2" 2>/dev/null
}
bytes=$(sound_bytes)
xdotool mousemove --window "$injector" 300 128 mousedown 1 mousemove --window "$injector" 350 128 \
    sleep 0.1 mousemove --window "$injector" 459 128 sleep 0.1 mouseup 1 2>/dev/null
set_cell 469 Left
wait_box 0 6 5 || fail "the cell's box does not show 3.50 V"
crop "$work/box.png" "$C1_BOX" "$work/c1_350.png"
[ "$sound" = no ] || [ "$(sound_bytes)" = "$bytes" ] || fail "a tune played while the cell was above its alarm"
# Twenty steps down to 3.30 V: the alarm's style puts its marker before the value now
# received, so the box reads "3.30" from its second cell on and the first is no digit 3.
bytes=$(sound_bytes)
set_cell 20 Left
wait_box 1 12 4 || fail "the cell's box in its alarm does not show 3.30 V"
box_cell "$work/box.png" 0 "$work/cell_a.png"
name_cell "$work/name.png" 12 "$work/cell_b.png"
drawn_png "$work/cell_a.png" && ! same_png "$work/cell_a.png" "$work/cell_b.png" \
    || fail "the cell's box at 3.30 V does not show the alarm's marker"
# Ten steps further down in the alarm: the box follows the value, "3.20" behind the marker.
set_cell 10 Left
wait_box 1 17 4 || fail "the cell's box in its alarm does not follow the value down to 3.20 V"
if [ "$sound" = yes ]; then
    for _ in $(seq 40); do [ "$(sound_bytes)" -gt "$bytes" ] && break; sleep 0.1; done
    [ "$(sound_bytes)" -gt "$bytes" ] || fail "the cell's alarm did not sound"
fi
# Back to 3.50 V: the alarm ends and the box returns to the very pixels it showed before.
set_cell 30 Right
wait_box 0 6 5 || fail "the cell's box did not return to 3.50 V without alarm"
crop "$work/box.png" "$C1_BOX" "$work/now_region.png"
same_png "$work/now_region.png" "$work/c1_350.png" || fail "the cell's box at 3.50 V differs from before the alarm"
if [ "$sound" = yes ]; then  # a tune begun before may still be playing; then silence
    sleep 1
    bytes=$(sound_bytes)
    sleep 2.5
    [ "$(sound_bytes)" = "$bytes" ] || fail "the cell's alarm went on sounding above its threshold"
fi
kill "$prog_pid" 2>/dev/null
wait "$prog_pid" 2>/dev/null
prog_pid=""

echo "e2e: start-up, keys, power key, close dialog, quiet console, USB mode, the drawn controls, the radio views and injected telemetry on the main page passed"
exit 0
