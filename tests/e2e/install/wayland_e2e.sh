# Marlowen on a real Wayland compositor (weston, headless, with XWayland):
# started as the desktop starts it, it runs on X11 through XWayland, where a
# plain Qt program in the same session runs on Wayland itself; a platform
# the user chose still wins. Skipped (77) where weston, XWayland or Qt's
# Wayland plugin is not installed. Input and screenshots are left to the
# Xvfb tests: weston's headless output has neither a seat nor a screenshot
# that works without a renderer.
source "$E2E_SUPPORT/e2e.sh" || exit 1
for need in weston Xwayland; do
    command -v "$need" >/dev/null || { echo "$need is not installed: skipped"; exit 77; }
done
ls /usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so >/dev/null 2>&1 \
    || { echo "Qt's Wayland plugin is not installed: skipped"; exit 77; }
source "$(dirname "$0")/common.sh"

unset DISPLAY QT_QPA_PLATFORM
socket="marlowen-e2e-$$"
# weston adds to its log: an earlier run's display must not be read as this one's.
rm -f "$E2E_OUT/weston.log"
weston --backend=headless-backend.so --xwayland --no-config --socket="$socket" --idle-time=0 \
    --log="$E2E_OUT/weston.log" 2>"$E2E_OUT/weston.err" & E2E_PIDS+=($!)
xdisplay=""
for _ in $(seq 1 100); do
    # The log may not exist yet: that is no failure, just not yet.
    xdisplay=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$E2E_OUT/weston.log" 2>/dev/null | head -n 1 || true)
    [ -n "$xdisplay" ] && [ -S "$XDG_RUNTIME_DIR/$socket" ] && break
    sleep 0.1
done
[ -n "$xdisplay" ] || fail "weston started no XWayland: $(cat "$E2E_OUT/weston.log")"
export WAYLAND_DISPLAY="$socket" DISPLAY="$xdisplay" XDG_SESSION_TYPE=wayland

# X windows of a process on XWayland. A window that goes while xdotool
# looks at it makes xdotool fail; it is not counted.
x_windows_of() { { xdotool search --onlyvisible --pid "$1" 2>/dev/null || true; } | wc -l; }

# A Qt program with no rule of its own goes to Wayland here.
# Gone from X or ended: what must not happen to a program on Wayland.
on_x_or_ended() { [ "$(x_windows_of "$1")" -ne 0 ] || ! kill -0 "$1" 2>/dev/null; }
"$MARLOWEN_BIN/e2e-desktop" /dev/null >"$E2E_OUT/control.log" 2>&1 & control=$!
E2E_PIDS+=($control)
loaded=$(wait_for_platform $control) || fail "a plain Qt program loaded no platform: $(cat "$E2E_OUT/control.log")"
platform_loaded $control wayland && ! platform_loaded $control xcb ||
    fail "a plain Qt program ran on X11 (it loaded $loaded): the session does not tell the platforms apart"
# Its window shows as soon as the platform is up: on X, it would be there
# within these 2 s.
eventually 2 on_x_or_ended $control || true
[ "$(x_windows_of $control)" -eq 0 ] || fail "a plain Qt program ran on X11: the session does not tell the platforms apart"
kill -0 $control || fail "a plain Qt program did not start on Wayland: $(cat "$E2E_OUT/control.log")"

album="$work/album.alb"
colour_album "$album" "255,0,0" "0,0,255"
mapfile -t cmd < <(launch_words "$album")
"${cmd[@]}" >"$E2E_OUT/default.log" 2>&1 & pid=$!
E2E_PIDS+=($pid)
# The splash first, then the book (its turn layer lives inside it).
for _ in $(seq 1 200); do
    n=$(x_windows_of $pid)
    [ "$n" -ge 1 ] && break
    sleep 0.1
done
echo "Marlowen shows $n windows on XWayland"
[ "$n" -ge 1 ] || fail "Marlowen did not run on X11: $n windows; $(cat "$E2E_OUT/default.log")"
kill $pid

QT_QPA_PLATFORM=wayland "${cmd[@]}" >"$E2E_OUT/wayland.log" 2>&1 & pid=$!
E2E_PIDS+=($pid)
loaded=$(wait_for_platform $pid) || fail "Marlowen loaded no platform: $(cat "$E2E_OUT/wayland.log")"
platform_loaded $pid wayland && ! platform_loaded $pid xcb || fail "QT_QPA_PLATFORM=wayland was overridden: it loaded $loaded"
# The splash shows as soon as the platform is up and hands over to the book
# after 5 s: 7 s see both, and the program must neither show a window on X
# nor end on the way.
eventually 7 on_x_or_ended $pid || true
[ "$(x_windows_of $pid)" -eq 0 ] || fail "QT_QPA_PLATFORM=wayland was overridden"
kill -0 $pid || fail "Marlowen ended on Wayland: $(cat "$E2E_OUT/wayland.log")"
echo "wayland e2e: ok"
