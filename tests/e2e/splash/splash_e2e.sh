#!/bin/bash
# The splash in a real X server, bare or under a window manager (run by
# support/run_e2e.sh), over a patterned desktop:
#  1. the margin around the panel shows the desktop as it was, darkened by the
#     shadow exactly as blended pixel by pixel (checked against a screenshot
#     of the bare desktop); on a bare server a click on the desktop does not
#     end the splash (no window manager hands the foreground around), which
#     hands over to the book after 5 seconds;
#  2. "Close" hands over to the book at once, also when clicked as soon as
#     the splash shows;
#  3. another application taking the foreground ends the program without the
#     book, whether it starts meanwhile or was there and the user clicks it;
#  4. the about box stays open for arrow keys and closes on Enter.
# Usage: splash_e2e.sh SPLASH_DRIVER. Set SPLASH_E2E_KEEP=DIR to keep the
# screenshots.
set -u
driver=${1:?usage: splash_e2e.sh SPLASH_DRIVER}

for tool in xdotool xsetroot import convert python3; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed"; exit 1; }
done
[ -n "${DISPLAY:-}" ] || { echo "FAIL: no X server (run through support/run_e2e.sh)"; exit 1; }

export QT_QPA_PLATFORM=xcb
work=$(mktemp -d)
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
    if [ -n "${SPLASH_E2E_KEEP:-}" ]; then
        mkdir -p "$SPLASH_E2E_KEEP" && cp "$work"/*.png "$SPLASH_E2E_KEEP"/ 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }
source "$(dirname "$0")/../support/wait.sh"

# Waits up to $2 seconds for the line $1 in the driver's log $3.
wait_for_line() {
    local line=$1 seconds=$2 log=$3 i
    for ((i = 0; i < seconds * 20; i++)); do
        grep -qx "$line" "$log" && return 0
        sleep 0.05
    done
    return 1
}


# The splash (605 x 473) lies centred on the 1024 x 768 screen.
x0=$(python3 -c "print(round(1024 / 2 - 605 / 2))"); y0=$(python3 -c "print(round(768 / 2 - 473 / 2))")

# Waits until the splash shows its white panel (two points of it where
# nothing is drawn on the panel).
wait_for_splash_drawn() {
    local i
    for ((i = 0; i < 100; i++)); do
        import -window root "$work/probe.png" 2>/dev/null &&
            [ "$(convert "$work/probe.png" -format "%[hex:p{$((x0 + 316)),$((y0 + 316))}] %[hex:p{$((x0 + 200)),$((y0 + 300))}]" info: 2>/dev/null)" = "FFFFFF FFFFFF" ] &&
            return 0
        sleep 0.05
    done
    fail "the splash did not show its panel within 5 s"
    return 1
}

start_driver() {  # log file, extra arguments
    local log=$1; shift
    "$driver" "$@" >"$log" 2>"$log.err" &
    pids+=($!)
    driver_pid=$!
    wait_for_line splash 10 "$log" || fail "the driver did not start"
}

# A checkerboard desktop of 8-pixel squares in two colours.
python3 - "$work/pattern.xbm" <<'PY'
import sys
rows = []
for y in range(16):
    bits = 0
    for x in range(16):
        if ((x // 8) + (y // 8)) % 2:
            bits |= 1 << x
    rows += [bits & 0xFF, bits >> 8]
with open(sys.argv[1], "w") as f:
    f.write("#define pattern_width 16\n#define pattern_height 16\n")
    # The values go on lines of their own: readers skip the rest of the
    # declaration's line.
    f.write("static unsigned char pattern_bits[] = {\n   %s};\n" % ", ".join("0x%02x" % b for b in rows))
PY
xsetroot -bitmap "$work/pattern.xbm" -fg '#c89650' -bg '#5078a0' || fail "xsetroot"
import -window root "$work/desktop.png"

# 1. The shadow over the desktop, and the 5-second timer.
start_driver "$work/timer.log"
started=$(date +%s.%N)
wait_for_splash_drawn
import -window root "$work/splash.png"
# A click on the desktop: no window manager hands the foreground around.
# Under one, the desktop takes the foreground, which is part 3's case.
[ "${E2E_WM:-bare}" = bare ] && xdotool mousemove 5 5 click 1
if wait_for_line book 12 "$work/timer.log"; then
    elapsed=$(python3 -c "import time; print(round(time.time() - $started, 2))")
    # Counted from after the splash was up, so a little under 5 seconds;
    # a busy machine may add to it.
    if python3 -c "import sys; sys.exit(0 if 4.0 <= $elapsed <= 10 else 1)"; then
        pass "the book came after ${elapsed}s"
    else
        fail "the book came after ${elapsed}s, not after 5"
    fi
    for ((i = 0; i < 40; i++)); do
        [ -z "$(xdotool search --onlyvisible --name '^Marlowen$' 2>/dev/null)" ] && break
        sleep 0.05
    done
    import -window root "$work/after.png"
else
    fail "the splash did not hand over to the book"
fi
wait_ended "$driver_pid" 10 "the program"; rc=$?
grep -qx "book stays" "$work/timer.log" || fail "the program ended with the splash instead of going on with the book"
grep -qx end "$work/timer.log" && [ "$rc" = 0 ] || fail "the program did not end cleanly ($rc)"

convert "$work/desktop.png" "$work/desktop.ppm" && convert "$work/splash.png" "$work/splash.ppm" &&
    convert "$work/after.png" "$work/after.ppm" || fail "convert"
python3 - "$work" <<'PY' || failures=$((failures + 1))
import sys

def load(path):
    data = open(path, "rb").read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    width, height = int(fields[1]), int(fields[2])
    pixels = data[pos + 1:]
    return lambda x, y: tuple(pixels[3 * (y * width + x):3 * (y * width + x) + 3])

work = sys.argv[1]
desktop, splash, after = (load(f"{work}/{n}.ppm") for n in ("desktop", "splash", "after"))

# The splash (605 x 473) lies centred on the 1024 x 768 screen.
x0, y0 = round(1024 / 2 - 605 / 2), round(768 / 2 - 473 / 2)
shadow = (50, 50, 40)

def blend(colour, w):
    return tuple(min(255, max(0, round(s * w + c * (1 - w)))) for s, c in zip(shadow, colour))

checks = []
mid_row, mid_col = 236, 300
for k in range(1, 17):  # the dark fade right of the panel, and below it
    checks.append((588 + k, mid_row, 1 - k / 16))
    checks.append((mid_col, 456 + k, 1 - k / 16))
for j in range(8):  # the light fade left of the panel
    checks.append((8 + j, mid_row, j / 16))
for j in range(6):  # and above it
    checks.append((mid_col, 10 + j, j / 16))
for x in range(8):  # left of the fades: the desktop as it was
    checks.append((x, mid_row, 0.0))
for y in range(10):
    checks.append((mid_col, y, 0.0))

bad = 0
for x, y, w in checks:
    want = blend(desktop(x0 + x, y0 + y), w)
    got = splash(x0 + x, y0 + y)
    if got != want:
        bad += 1
        if bad <= 10:
            print(f"FAIL: backdrop pixel {x},{y}: {got}, expected {want}")
if splash(x0 + 316, y0 + 316) != (255, 255, 255):
    bad += 1
    print(f"FAIL: the panel is not white: {splash(x0 + 316, y0 + 316)}")
for x, y in ((x0 - 1, y0 + 100), (x0 + 605, y0 + 100), (x0 + 100, y0 + 473)):
    if splash(x, y) != desktop(x, y):
        bad += 1
        print(f"FAIL: the desktop outside the splash changed at {x},{y}")
if after(x0 + 400, y0 + 300) != desktop(x0 + 400, y0 + 300):
    bad += 1
    print("FAIL: the splash is still on the screen after the book came")
if bad:
    sys.exit(1)
print(f"ok: {len(checks)} backdrop pixels match the desktop under the shadow; the panel is white")
PY

# 2. "Close" hands over at once, however soon it is clicked. The button
# sits at 8, 408 in the panel, which sits at 16, 16 in the splash.
for try in 1 2 3; do
    start_driver "$work/close-$try.log"
    wait_for_splash_drawn
    xdotool mousemove $((x0 + 16 + 8 + 36)) $((y0 + 16 + 408 + 12)) click 1
    if wait_for_line book 2 "$work/close-$try.log"; then
        pass "\"Close\" showed the book at once (try $try)"
    else
        fail "\"Close\" did not show the book (try $try): $(tr '\n' ' ' <"$work/close-$try.log")"
    fi
    wait_ended_cleanly "$driver_pid" 10 "the program"
    grep -qx "book stays" "$work/close-$try.log" || fail "the program ended with the splash after \"Close\" (try $try)"
done

# 3. Another application takes the foreground.
start_driver "$work/focus.log"
wait_for_splash_drawn
splash_window=$(xdotool search --onlyvisible --name '^Marlowen$' | head -1)
for ((i = 0; i < 40; i++)); do
    [ -n "$splash_window" ] && [ "$(xdotool getwindowfocus 2>/dev/null)" = "$splash_window" ] && break
    sleep 0.05
done
[ -n "$splash_window" ] && [ "$(xdotool getwindowfocus)" = "$splash_window" ] ||
    fail "the splash does not have the foreground"
"$driver" --other >"$work/other.log" 2>&1 &
pids+=($!)
other_pid=$!
if wait_for_line end 3 "$work/focus.log"; then
    if grep -qx book "$work/focus.log"; then
        fail "the book was shown although another application took the foreground"
    else
        pass "another application in front ended the program without the book"
    fi
else
    fail "the splash stayed although another application took the foreground"
fi
wait_ended_cleanly "$driver_pid" 10 "the program"
kill "$other_pid" 2>/dev/null

# 3b. The user clicks a window of another application that was there before
# the splash. It takes the foreground (a window manager hands it over; on a
# bare server the other program, a Qt one, takes the focus on the click
# itself), and the program ends without the book.
"$driver" --other >"$work/before.log" 2>&1 &
pids+=($!)
before_pid=$!
wait_for_line other 10 "$work/before.log" || fail "the other application did not start"
other_shown() { before_window=$(xdotool search --onlyvisible --name '^another application$' 2>/dev/null | head -1); [ -n "$before_window" ]; }
eventually 10 other_shown || fail "the other application's window did not show"
start_driver "$work/click.log"
wait_for_splash_drawn
splash_window=$(xdotool search --onlyvisible --name '^Marlowen$' | head -1)
splash_has_focus() { [ -n "$splash_window" ] && [ "$(xdotool getwindowfocus 2>/dev/null)" = "$splash_window" ]; }
eventually 5 splash_has_focus || fail "the splash does not have the foreground"
eval "$(xdotool getwindowgeometry --shell "$before_window")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1
if wait_for_line end 3 "$work/click.log"; then
    if grep -qx book "$work/click.log"; then
        fail "the book was shown although the user clicked another application's window"
    else
        pass "a click on another application's window ended the program without the book"
    fi
else
    fail "the splash stayed although the user clicked another application's window"
fi
wait_ended_cleanly "$driver_pid" 10 "the program"
kill "$before_pid" 2>/dev/null

# 4. The about box: real keys; an arrow leaves it open, Enter closes it.
"$driver" --about >"$work/about.log" 2>&1 &
pids+=($!)
about_pid=$!
has_focus() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
about_shown() { about_window=$(sed -n 's/^about //p' "$work/about.log"); [ -n "$about_window" ]; }
if eventually 10 about_shown; then
    eventually 5 has_focus "$about_window" || fail "the about box does not have the keyboard"
    import -window root "$work/about.png"
    # The driver logs the keys that reach the box while it shows, so an
    # arrow that closed it would leave Enter unlogged, after "closed".
    xdotool key Left key Down key Return
    if wait_for_line closed 5 "$work/about.log"; then
        seen=$(grep -E '^(key |closed$)' "$work/about.log" | tr '\n' ' ')
        case "$seen" in
        "key Left key Down key Return closed ") pass "the about box stayed open for the arrows and closed on Enter" ;;
        *"key Return closed "*) fail "the about box saw other keys: $seen" ;;
        *) fail "an arrow key closed the about box, or a key did not reach it: $seen" ;;
        esac
    else
        fail "Enter did not close the about box: $(tr '\n' ' ' <"$work/about.log")"
    fi
else
    fail "the about box did not show"
fi
wait_ended_cleanly "$about_pid" 10 "the about box driver"

if [ "$failures" != 0 ]; then
    echo "$failures check(s) of the splash failed"
    exit 1
fi
echo "all checks of the splash passed"
