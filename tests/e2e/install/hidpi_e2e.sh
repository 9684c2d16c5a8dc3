# Marlowen at a scale factor of 2 (QT_SCALE_FACTOR=2), installed from the
# .deb. The program's pixels are device-independent pixels: every window
# (book, viewer; the turn layer lives inside the book), at start, after a
# drag and with the viewer open, sits at exactly twice its place and size at scale 1 on a screen of
# the same size in device-independent pixels; and the pages are drawn at
# the device's resolution, not pixel-doubled.
#
# Run by CTest on a 1024x768 screen at scale 1; it runs itself again on a
# 2048x1536 screen of its own at scale 2 (--scale 2) and compares.
source "$E2E_SUPPORT/e2e.sh" || exit 1
source "$(dirname "$0")/common.sh"
scale=1
[ "${1:-}" = "--scale" ] && scale=$2

# Share (0..1) of pixels in a region that differ from a pixel-doubled copy
# of it: near 0 when the region was drawn at half the device's resolution.
detail() {  # shot w h x y
    convert "$E2E_OUT/$1.png" -crop "$2x$3+$4+$5" +repage "$work/region.png"
    convert "$work/region.png" -sample 50% -sample 200% "$work/doubled.png"
    local changed
    changed=$(compare -metric AE "$work/region.png" "$work/doubled.png" null: 2>&1 || true)
    awk "BEGIN { printf \"%.2f\", $changed / ($2 * $3) }"
}

# Prints "X Y W H" of every visible window of the program, oldest first.
program_windows() {
    local id
    for id in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null | sort -n); do
        window_geometry "$id"
    done
}

# Whether the pages of the book at ($bx, $by) show their photos in a
# screenshot: less than half of the middle of each page is white paper.
pages_drawn() {  # shot
    local page
    for page in 78 278; do
        [ "$(count_colour "$1" "255,255,255" 5 $((100 * s)) $((60 * s)) $((bx + page * s)) $((by + 64 * s)))" -lt $((3000 * s * s)) ] ||
            return 1
    done
}
# Whether the program shows exactly the given number of windows.
window_count() {  # pid count
    [ "$(program_windows "$1" | wc -l)" -eq "$2" ]
}
# Whether the viewer (the program's window that is not the book) shows a
# picture in a screenshot: less than half of its middle is the black of the
# bare screen below.
viewer_drawn() {  # shot
    local vx vy vw vh
    read -r vx vy vw vh < <(for id in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
        [ "$id" = "$book" ] || window_geometry "$id"; done | head -n 1) || return 1
    [ "$(count_colour "$1" "0,0,0" 5 $((vw / 2)) $((vh / 2)) $((vx + vw / 4)) $((vy + vh / 4)))" -lt $((vw * vh / 8)) ]
}

measure() {
    local s=$scale out="$E2E_OUT/windows-$scale"
    local demo="$root/usr/lib/marlowen/Demo"
    marlowen-tool create "$work/photos.alb" "$demo/balloons.jpg" "$demo/beach.jpg" "$demo/sunset.jpg" 2>/dev/null
    # Each scale starts as a first run, not where the other left the book.
    forget_book
    QT_SCALE_FACTOR=$s marlowen "$work/photos.alb" & local pid=$!
    E2E_PIDS+=($pid)
    local book bx by
    book=$(wait_for_book $((457 * s)))
    # The book takes the keyboard at the end of its start-up, once the
    # album is open; the splash has gone and the photos show.
    eventually 10 has_focus "$book" || fail "the book did not take the keyboard at start"
    eventually 10 window_count $pid 1 || fail "the program shows $(program_windows $pid | wc -l) windows at start, not the book alone"
    read -r bx by _ _ < <(window_geometry "$book")
    wait_for_shot "start-$s" "the pages do not show their photos at scale $s" pages_drawn
    { echo "# start"; program_windows $pid; } >"$out"
    if [ "$s" = 2 ]; then
        # Pages, binding strip and cover at the device's resolution: a
        # region drawn at half of it and blown up reads near 0. The strip's
        # region holds the edge of the page beside it, so it reads lower.
        local page strip cover
        page=$(detail "start-2" 360 280 $((bx + 460)) $((by + 40)))
        strip=$(detail "start-2" 40 280 $((bx + 458)) $((by + 40)))
        cover=$(detail "start-2" 800 30 $((bx + 56)) $((by + 2)))
        echo "detail at scale 2 (0 = pixel-doubled): right page $page, binding strip $strip, cover $cover"
        awk "BEGIN { exit !($page > 0.3) }" || fail "the right page is pixel-doubled at scale 2 ($page)"
        awk "BEGIN { exit !($cover > 0.3) }" || fail "the cover is pixel-doubled at scale 2 ($cover)"
        awk "BEGIN { exit !($strip > 0.15) }" || fail "the binding strip is pixel-doubled at scale 2 ($strip)"
    fi

    # A drag by hand: the pauses let the book see the pointer move between
    # the steps.
    xdotool mousemove $((bx + 12 * s)) $((by + 100 * s)) mousedown 1
    xdotool mousemove $((bx + 37 * s)) $((by + 115 * s)); sleep 0.2
    xdotool mousemove $((bx + 62 * s)) $((by + 130 * s)); sleep 0.2
    xdotool mouseup 1
    local moved="$((bx + 50 * s)) $((by + 30 * s))"
    book_at() { [ "$(window_geometry "$book" | cut -d' ' -f1-2)" = "$moved" ]; }
    eventually 5 book_at || fail "the drag did not move the book to $moved: $(window_geometry "$book")"
    { echo "# dragged"; program_windows $pid; } >>"$out"
    read -r bx by _ _ < <(window_geometry "$book")

    # A page click opens the viewer.
    xdotool mousemove $((bx + 328 * s)) $((by + 94 * s)) click 1
    eventually 10 window_count $pid 2 || fail "no viewer beside the book after a click on the page"
    wait_for_shot "viewer-$s" "the viewer shows no picture at scale $s" viewer_drawn
    { echo "# viewer"; program_windows $pid; } >>"$out"
    kill $pid; wait $pid 2>/dev/null || true

}

if [ "$scale" = 2 ]; then
    measure
    exit 0
fi

measure
# The same window manager as this run, on a screen of its own.
"$E2E_SUPPORT/run_e2e.sh" --screen 2048x1536 "$E2E_WM" bash "$0" --scale 2 || fail "the run at scale 2 failed"
echo "windows at scale 1:"; cat "$E2E_OUT/windows-1"
# Every number at scale 2 is twice the one at scale 1.
doubled=$(awk '/^#/ { print; next } { print 2*$1, 2*$2, 2*$3, 2*$4 }' "$E2E_OUT/windows-1")
[ "$doubled" = "$(cat "$E2E_OUT/windows-2")" ] || fail "windows at scale 2 are not twice those at scale 1:
$(diff <(echo "$doubled") "$E2E_OUT/windows-2")"
[ "$(grep -vc '^#' "$E2E_OUT/windows-1")" -ge 4 ] || fail "too few windows seen: $(cat "$E2E_OUT/windows-1")"
echo "hidpi e2e: ok"
