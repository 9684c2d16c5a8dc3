#!/bin/bash
# Runs one end-to-end script in an X server of its own, bare or under a
# window manager, as users have one:
#
#   run_e2e.sh [--screen WxH] bare|openbox COMMAND [ARGS...]
#
# The server picks a free display itself (-displayfd), so runs side by side
# never share one. With openbox, the command starts once openbox manages the
# screen. Exits with the command's status; 77 (a skip) when the window
# manager is not installed, since then nothing was tested under it.
set -u

screen=1024x768
if [ "${1:-}" = "--screen" ]; then
    screen=$2
    shift 2
fi
wm=${1:?usage: run_e2e.sh [--screen WxH] bare|openbox COMMAND [ARGS...]}
shift

case "$wm" in
bare) ;;
openbox)
    if ! command -v openbox >/dev/null; then
        echo "SKIP: openbox is not installed (scripts/deps.sh installs it for tests)"
        exit 77
    fi
    ;;
*) echo "run_e2e.sh: unknown window manager $wm" >&2; exit 2 ;;
esac
for tool in Xvfb xdotool xprop import convert; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/deps.sh installs it for tests)"; exit 1; }
done

here=$(mktemp -d)
server=""
manager=""
stop() {
    [ -n "$manager" ] && kill "$manager" 2>/dev/null && wait "$manager" 2>/dev/null
    [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
    rm -rf "$here"
}
trap stop EXIT

# -noreset keeps the root window's pattern when the last client leaves.
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -noreset 3>"$here/display" 2>"$here/xvfb.log" &
server=$!
for _ in $(seq 1 100); do
    grep -q '^[0-9]' "$here/display" 2>/dev/null && break
    kill -0 "$server" 2>/dev/null || { echo "FAIL: Xvfb did not start: $(cat "$here/xvfb.log")"; exit 1; }
    sleep 0.1
done
number=$(head -n 1 "$here/display")
[ -n "$number" ] || { echo "FAIL: Xvfb gave no display within 10 s"; exit 1; }
export DISPLAY=":$number"
export E2E_WM=$wm
unset WAYLAND_DISPLAY

if [ "$wm" = openbox ]; then
    openbox --sm-disable >"$here/openbox.log" 2>&1 &
    manager=$!
    for _ in $(seq 1 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        kill -0 "$manager" 2>/dev/null || { echo "FAIL: openbox ended: $(cat "$here/openbox.log")"; exit 1; }
        sleep 0.1
    done
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' ||
        { echo "FAIL: openbox did not take the screen within 10 s"; exit 1; }
fi

echo "display $DISPLAY, window manager: $wm"
"$@"
status=$?
exit "$status"
