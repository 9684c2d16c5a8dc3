# The book comes back as it was left: turned to its third spread, dragged
# to another place and made larger with the keys, then ended by its "X" at
# once, it starts again at that size, at that place, at that spread.
source "$E2E_SUPPORT/e2e.sh" || exit 1

start_colour_book 8
eventually 10 has_focus "$book" || fail "the book did not take the keyboard"

# Two turns, a little faster (roll step 10): entries 4 and 5 lie open.
xdotool key Prior Prior Prior Prior Prior Left Left
wait_for_spread left "${COLOURS[4]}" "${COLOURS[5]}"

# Dragged by its cover 100 pixels left and 80 up.
xdotool mousemove $((bx + 12)) $((by + 100)) mousedown 1
xdotool mousemove $((bx - 38)) $((by + 60))
xdotool mousemove $((bx - 88)) $((by + 20))
xdotool mouseup 1
nx=$((bx - 100)) ny=$((by - 80))
eventually 10 window_is "$book" "$nx $ny 457 227" ||
    fail "the book is $(window_geometry "$book") after the drag, not at $nx,$ny"
bx=$nx by=$ny

# Three steps wider and two taller (457 x 227 becomes 577 x 267), and the
# "X" (432 + 120 across) straight after them, before the settings are
# written on their own: they are written as the program ends.
xdotool windowfocus --sync "$book" 2>/dev/null || true
xdotool key shift+Right shift+Right shift+Right shift+Down shift+Down mousemove $((bx + 559)) $((by + 11)) click 1
wait_ended_cleanly "$program" 5 "the program after the X" || fail "the program did not end at the X"

# The next start: the same size, place and spread, and the counter says so
# (the pages' centres lie at 128 and 328 + 60 across, 94 down as before).
E2E_KEEP_BOOK=1 E2E_BOOK_WIDTH=577 start_program "$work/test.alb"
eventually 10 window_is "$book" "$bx $by 577 267" ||
    fail "the book came back as $(window_geometry "$book"), not 577 x 267 at $bx,$by"
wait_for_spread again "${COLOURS[4]}" "${COLOURS[5]}" 388
# The counter stands 40 pixels lower on the taller book: "5/8" in white.
[ "$(count_colour again 255,255,255 30 40 14 $((bx + 28)) $((by + 172 + 40)))" -gt 20 ] ||
    fail "no counter shows on the book again"
echo "the book came back at 577 x 267, at $bx,$by, at entries 4 and 5"
