# Marlowen as a desktop starts it after installing the .deb: the launcher's
# Exec line with an album for %f, in a session that looks like Wayland with
# XWayland beside it. The book must come up on X11, drawn with the installed
# artwork and fallback picture; a platform the user chose must win.
source "$E2E_SUPPORT/e2e.sh" || exit 1
source "$(dirname "$0")/common.sh"

# An album whose second picture has gone since it was made: that page shows
# the installed fallback picture. Its name has a space, as file managers pass.
album="$work/My Holidays.alb"
colour_album "$album" "255,0,0" "0,0,255" "0,160,0"
rm "$work/p-0_0_255.bmp"
mapfile -t cmd < <(launch_words "$album")
[ "${cmd[0]}" = "marlowen" ] && [ "${cmd[1]}" = "$album" ] || fail "the launcher runs: ${cmd[*]}"

start_desktop
env -u QT_QPA_PLATFORM XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY=wayland-marlowen-e2e "${cmd[@]}" & pid=$!
E2E_PIDS+=($pid)
book=$(wait_for_book)
[ "$(readlink /proc/$pid/exe)" = "$(readlink -f "$root/usr/bin/marlowen")" ] || fail "runs $(readlink /proc/$pid/exe)"
read -r bx by _ _ < <(window_geometry "$book")
# The book takes the keyboard at the end of its start-up, once the album is
# open; then the pages on screen settle to the spread the installed tool
# draws (checked below).
eventually 10 has_focus "$book" || fail "the book did not take the keyboard at start"
marlowen-tool spread "$album" 1 "$work/spread.png" || fail "the installed tool cannot draw the spread"
read -r sw sh < <(identify -format '%w %h\n' "$work/spread.png")
pages_diff() {
    convert "$E2E_OUT/installed.png" -crop "${sw}x${sh}+$((bx + 28))+$((by + 19))" +repage "$E2E_OUT/pages.png"
    diff=$(compare -metric MAE "$work/spread.png" "$E2E_OUT/pages.png" null: 2>&1 | sed -E 's/.*\((.*)\)/\1/' || true)
}
for _ in $(seq 1 100); do
    shot installed
    pages_diff
    awk "BEGIN { exit !($diff < 0.02) }" && break
    sleep 0.05
done

# The cover's key colour is see-through: the installed book art was loaded.
near "$(pixel installed $((bx + 1)) $((by + 1)))" "$(pattern_at $((bx + 1)) $((by + 1)))" 30 \
    || fail "corner shows $(pixel installed $((bx + 1)) $((by + 1))), not the desktop"
# The spread on screen is the spread the installed tool draws: red on the
# left, the fallback picture on the right, binding strips on both.
echo "pages on screen differ from the installed tool's spread by $diff"
awk "BEGIN { exit !($diff < 0.02) }" || fail "the pages are not the spread the installed program folder gives"
near "$(pixel installed $((bx + 128)) $((by + 94)))" "255,0,0" || fail "left page shows $(pixel installed $((bx + 128)) $((by + 94)))"
! near "$(pixel installed $((bx + 328)) $((by + 94)))" "0,0,255" 3000 || fail "the missing picture still shows"
kill "$pid"; wait "$pid" 2>/dev/null || true

# The user's own platform wins over the X11 default: on the offscreen
# platform the program runs without a single window on the X server.
QT_QPA_PLATFORM=offscreen XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY=wayland-marlowen-e2e marlowen "$album" \
    >/dev/null 2>&1 & pid=$!
E2E_PIDS+=($pid)
loaded=$(wait_for_platform "$pid") || fail "the program loaded no platform within 10 s"
platform_loaded "$pid" offscreen && ! platform_loaded "$pid" xcb ||
    fail "QT_QPA_PLATFORM=offscreen was overridden: the program loaded $loaded"
# Its splash shows as soon as the platform is up: were it on X, it would
# be there within these 3 s, and the program must still be running.
on_x_or_ended() { [ -n "$(xdotool search --pid "$pid" 2>/dev/null || true)" ] || ! kill -0 "$pid" 2>/dev/null; }
eventually 3 on_x_or_ended || true
kill -0 "$pid" 2>/dev/null || fail "the program ended on the platform the user chose"
windows=$(xdotool search --pid "$pid" 2>/dev/null || true)
[ -z "$windows" ] || fail "QT_QPA_PLATFORM=offscreen was overridden: windows $windows on X"
echo "install e2e: ok"
