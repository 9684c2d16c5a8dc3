# The book on a real X server: see-through corners over a patterned
# desktop, a click through a corner, a page showing its picture, a drag,
# and an arrow key turning the page (with a frame caught mid-turn).
source "$E2E_SUPPORT/e2e.sh"

work=$(mktemp -d)
trap 'e2e_cleanup; rm -rf "$work"' EXIT
# An album of two solid pictures per spread, so pages are easy to read.
for c in "255,0,0" "0,0,255" "0,160,0" "255,128,0" "128,0,128"; do
    convert -size 64x48 "xc:rgb($c)" "$work/p-${c//,/_}.bmp"
done
"$MARLOWEN_BIN/marlowen-tool" create "$work/test.alb" "$work"/p-255_0_0.bmp "$work"/p-0_0_255.bmp \
    "$work"/p-0_160_0.bmp "$work"/p-255_128_0.bmp "$work"/p-128_0_128.bmp 2>/dev/null

start_desktop
"$MARLOWEN_BIN/marlowen" "$work/test.alb" & E2E_PIDS+=($!)
book=$(wait_for_book)
sleep 1.5
read -r bx by bw bh < <(window_geometry "$book")
shot book

# The top-left corner of the window is see-through: the desktop shows.
cx=$((bx + 1)); cy=$((by + 1))
near "$(pixel book $cx $cy)" "$(pattern_at $cx $cy)" 30 || fail "corner shows $(pixel book $cx $cy), not the desktop"
# The pages show their pictures: entry 0 (red) on the left, entry 1 (blue) on the right.
near "$(pixel book $((bx + 128)) $((by + 94)))" "255,0,0" || fail "left page shows $(pixel book $((bx + 128)) $((by + 94)))"
near "$(pixel book $((bx + 328)) $((by + 94)))" "0,0,255" || fail "right page shows $(pixel book $((bx + 328)) $((by + 94)))"

# A click into the corner reaches the desktop below.
xdotool mousemove $cx $cy click 1
sleep 0.5
grep -q "click $cx $cy" "$E2E_OUT/clicks" || fail "the click into the corner did not reach the desktop"
# A click on the book's cover does not.
xdotool mousemove $((bx + 12)) $((by + 100)) click 1
sleep 0.3
! grep -q "click $((bx + 12)) $((by + 100))" "$E2E_OUT/clicks" || fail "the cover let a click through"

# Dragging the cover moves the book; the overlay follows on release.
xdotool mousemove $((bx + 12)) $((by + 100)) mousedown 1
xdotool mousemove $((bx + 62)) $((by + 130))
sleep 0.2
xdotool mousemove $((bx + 112)) $((by + 160))
sleep 0.2
xdotool mouseup 1
sleep 0.5
read -r nx ny _ _ < <(window_geometry "$book")
[ "$nx" -eq $((bx + 100)) ] && [ "$ny" -eq $((by + 60)) ] || fail "dragged to $nx,$ny, expected $((bx + 100)),$((by + 60))"
bx=$nx; by=$ny
shot dragged
near "$(pixel dragged $((bx + 1)) $((by + 1)))" "$(pattern_at $((bx + 1)) $((by + 1)))" 30 || fail "corner not see-through after the drag"

# Left arrow turns forward: a frame mid-turn shows the sheet, then the next spread.
xdotool key --window "$book" Left &
sleep 0.45
shot midturn
wait $!
sleep 2
shot turned
near "$(pixel turned $((bx + 128)) $((by + 94)))" "0,160,0" || fail "after the turn the left page shows $(pixel turned $((bx + 128)) $((by + 94)))"
near "$(pixel turned $((bx + 328)) $((by + 94)))" "255,128,0" || fail "after the turn the right page shows $(pixel turned $((bx + 328)) $((by + 94)))"
diff=$(region_diff midturn turned 400 180 $((bx + 28)) $((by + 19)))
echo "mid-turn frame differs from the final spread by $diff"
awk "BEGIN { exit !($diff > 0.01) }" || fail "no sheet visible mid-turn"
near "$(pixel turned $((bx + 1)) $((by + 1)))" "$(pattern_at $((bx + 1)) $((by + 1)))" 30 || fail "corner not see-through after the turn"
echo "book e2e: ok"
