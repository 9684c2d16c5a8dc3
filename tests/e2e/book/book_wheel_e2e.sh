# The mouse wheel as a user turns it over the book on a real X server: the
# server's own wheel buttons (4 away from the user, 5 towards), over either
# page and over the counter, reach the book and turn one spread a notch;
# notches that come during a turn each turn once afterwards; a notch past
# the last spread is refused.
source "$E2E_SUPPORT/e2e.sh" || exit 1

start_colour_book 10

right=("$((bx + 328))" "$((by + 94))")
left=("$((bx + 128))" "$((by + 94))")
counter=("$((bx + 34))" "$((by + 178))")

# 1. A notch away over the right page, then over the left page: forward.
xdotool mousemove "${right[@]}" click 4
wait_for_spread over-right "${COLOURS[2]}" "${COLOURS[3]}"
xdotool mousemove "${left[@]}" click 4
wait_for_spread over-left "${COLOURS[4]}" "${COLOURS[5]}"

# 2. A notch towards the user over the counter: back.
xdotool mousemove "${counter[@]}" click 5
wait_for_spread back "${COLOURS[2]}" "${COLOURS[3]}"

# 3. Three notches at once: the first turns, the others wait and turn
#    after it, one spread each.
xdotool mousemove "${right[@]}" click --repeat 3 --delay 40 4
wait_for_spread three "${COLOURS[8]}" "${COLOURS[9]}"

# 4. At the last spread a notch away is refused: one notch back then shows
#    the spread before it (had the refused notch turned onto the empty
#    entry, it would show the last spread again).
xdotool click 4
xdotool click 5
wait_for_spread refused "${COLOURS[6]}" "${COLOURS[7]}"

# The keys still turn the book afterwards.
xdotool key Left
wait_for_spread key "${COLOURS[8]}" "${COLOURS[9]}"
echo "book wheel e2e ($E2E_WM): ok"
