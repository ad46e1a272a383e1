# The part shared by the scripts of bench/ and tools/ that run the real program under a
# virtual display. Source it from the project's root after making the scratch directory
# $work; it defines:
#   vd_display [WxH]  starts Xvfb (1024x768 by default), exports DISPLAY and sets $xvfb
#   vd_root           copies the shipped data directory to $work/root/filesystem/kx12, where
#                     the program started in $work/root finds it
#   vd_window         waits up to 10 s for the transmitter window and sets $win; without it
#                     prints the program's console ($work/console.txt, if any) and fails

vd_display() {
    Xvfb -displayfd 3 -screen 0 "${1:-1024x768}x24" -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
    xvfb=$!
    for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
    export DISPLAY=":$(cat "$work/display")"
}

vd_root() {
    mkdir -p "$work/root/filesystem" && cp -r filesystem/kx12 "$work/root/filesystem/kx12"
}

vd_window() {
    win=""
    for _ in $(seq 100); do
        win=$(xdotool search --name "^Tarvex KX12$" 2>/dev/null | head -n 1) && [ -n "$win" ] && return 0
        sleep 0.1
    done
    echo "the window did not appear"
    [ -f "$work/console.txt" ] && cat "$work/console.txt"
    return 1
}
