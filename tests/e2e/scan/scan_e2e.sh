#!/bin/bash
# The scanner in a real X server, bare or under a window manager (run by
# support/run_e2e.sh), on a generated tree of 20,000 images in 210 folders:
#  1. "Scan" starts a scan whose counters grow; "Stop" ends it midway with
#     part of the images found, and the window stays open;
#  2. a second "Scan" finds every image, and "OK" closes the window;
#  3. Esc during a scan (the close request a key can give) ends the scan
#     and then closes the window.
# Usage: scan_e2e.sh SCAN_DRIVER. Set SCAN_E2E_KEEP=DIR to keep the
# screenshots.
set -u
driver=${1:?usage: scan_e2e.sh SCAN_DRIVER}

for tool in xdotool import python3; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed"; exit 1; }
done
[ -n "${DISPLAY:-}" ] || { echo "FAIL: no X server (run through support/run_e2e.sh)"; exit 1; }

export QT_QPA_PLATFORM=xcb
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
    if [ -n "${SCAN_E2E_KEEP:-}" ]; then
        mkdir -p "$SCAN_E2E_KEEP" && cp "$work"/*.png "$SCAN_E2E_KEEP"/ 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }
source "$(dirname "$0")/../support/wait.sh"

# Waits up to $2 seconds for the $3-th line (default 1) that starts with $1
# in the log $4, and prints it.
wait_for() {
    local prefix=$1 seconds=$2 nth=$3 log=$4 i line
    for ((i = 0; i < seconds * 20; i++)); do
        line=$(grep "^$prefix" "$log" | sed -n "${nth}p")
        if [ -n "$line" ]; then
            echo "$line"
            return 0
        fi
        sleep 0.05
    done
    return 1
}


start_driver() {  # log file
    "$driver" "$work/tree" >"$1" 2>"$1.err" &
    pids+=($!)
    driver_pid=$!
    read -r _ scan_x scan_y command_x command_y < <(wait_for buttons 10 1 "$1") &&
        read -r _ notice_x notice_y notice_w notice_h < <(wait_for notice 10 1 "$1") &&
        read -r _ window < <(wait_for window 10 1 "$1") ||
        { fail "the driver did not start"; exit 1; }
}

# Waits up to $1 seconds for the counters of the scan logged in $2 to have
# counted something.
wait_for_counting() {  # seconds log
    local i
    for ((i = 0; i < $1 * 20; i++)); do
        awk '$1 == "counting" && $2 + $3 + $4 > 0 { found = 1 } END { exit !found }' "$2" && return 0
        sleep 0.05
    done
    return 1
}

# Takes screenshots as $work/$1.png until "Please wait" shows ($2 = shown)
# or has gone ($2 = gone): its place differs from, or is again as it was in
# idle.png, taken before any scan. Up to about 10 s.
wait_for_notice() {  # shot shown|gone
    local i region="${notice_w}x${notice_h}+${notice_x}+${notice_y}" changed
    for ((i = 0; i < 100; i++)); do
        import -window root "$work/$1.png"
        changed=$(compare -metric AE "$work/idle.png[$region]" "$work/$1.png[$region]" null: 2>&1 || true)
        if [ "$2" = shown ]; then [ "$changed" != 0 ] && return 0; else [ "$changed" = 0 ] && return 0; fi
        sleep 0.05
    done
    return 1
}
has_focus() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }

# 10 folders of 20 subfolders each, with 40 BMP, 40 JPG and 20 GIF files in
# every subfolder, and a few files that are not images.
python3 - "$work/tree" <<'PY'
import os, sys
root = sys.argv[1]
endings = {"bmp": b"", "jpg": b"\xff\xd9", "gif": b"\x00\x3b"}
for a in range(10):
    for b in range(20):
        folder = os.path.join(root, f"folder{a:02}", f"sub{b:02}")
        os.makedirs(folder)
        for kind, count in (("bmp", 40), ("jpg", 40), ("gif", 20)):
            for i in range(count):
                with open(os.path.join(folder, f"img{i:03}.{kind}"), "wb") as f:
                    f.write(b"x" * 62 + (endings[kind] or b"BM"))
        with open(os.path.join(folder, "notes.txt"), "w") as f:
            f.write("not an image")
PY
total=20000

# 1. Scan, then Stop midway.
start_driver "$work/first.log"
import -window root "$work/idle.png"
xdotool mousemove "$scan_x" "$scan_y" click 1
wait_for scanning 10 1 "$work/first.log" >/dev/null || fail "the scan did not start"
wait_for_counting 10 "$work/first.log" || fail "the counters did not grow during the scan"
wait_for_notice scanning shown || fail "\"Please wait\" did not show during the scan"
xdotool mousemove "$command_x" "$command_y" click 1
if read -r _ count bmp jpg gif < <(wait_for idle 30 1 "$work/first.log"); then
    if [ "$count" -gt 0 ] && [ "$count" -lt "$total" ]; then
        pass "Stop ended the scan with $count of $total images found (BMP $bmp, JPG $jpg, GIF $gif)"
    else
        fail "Stop did not end the scan midway: $count of $total found"
    fi
    [ $((bmp + jpg + gif)) = "$count" ] || fail "the counters ($bmp, $jpg, $gif) do not add up to $count"
else
    fail "the scan did not end after Stop"
fi
wait_for_notice stopped gone || fail "\"Please wait\" stayed after the scan was stopped"

# 2. Scan again, to the end; OK closes.
xdotool mousemove "$scan_x" "$scan_y" click 1
if read -r _ count bmp jpg gif < <(wait_for idle 120 2 "$work/first.log"); then
    if [ "$count $bmp $jpg $gif" = "$total 8000 8000 4000" ]; then
        pass "the second scan found every image"
    else
        fail "the second scan found $count ($bmp, $jpg, $gif)"
    fi
else
    fail "the second scan did not end"
fi
wait_for_notice done gone || fail "\"Please wait\" stayed after the scan ended"
xdotool mousemove "$command_x" "$command_y" click 1
if read -r line < <(wait_for closed 10 1 "$work/first.log"); then
    [ "$line" = "closed accepted $total" ] && pass "OK closed the window" || fail "$line"
else
    fail "OK did not close the window"
fi
wait_ended_cleanly "$driver_pid" 10 "the scanner driver"

# 3. Esc during a scan.
start_driver "$work/escape.log"
xdotool mousemove "$scan_x" "$scan_y" click 1
wait_for scanning 10 1 "$work/escape.log" >/dev/null || fail "the scan did not start"
wait_for_counting 10 "$work/escape.log" || fail "the counters did not grow during the scan"
eventually 5 has_focus "$window" || fail "the scanner does not have the keyboard"
xdotool key Escape
if read -r _ result count < <(wait_for closed 30 1 "$work/escape.log"); then
    if [ "$result" = rejected ] && [ "$count" -lt "$total" ]; then
        pass "Esc ended the scan ($count found), then closed the window"
    else
        fail "Esc during a scan: closed $result with $count found"
    fi
else
    fail "Esc did not close the window"
fi
wait_ended_cleanly "$driver_pid" 10 "the scanner driver"

[ "$failures" = 0 ] || exit 1
