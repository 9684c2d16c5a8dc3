# The page-number box as a user finds it on a real X server: a double click
# on the counter opens it, whole and inside the book's see-through outline;
# typed digits (a letter is refused) and Return jump to that page; Esc
# closes the box and leaves the pages as they are.
source "$E2E_SUPPORT/e2e.sh" || exit 1

start_colour_book 10

# The box lies at (27, 168) in the book, 62 x 19, over the counter.
box_x=$((bx + 27)) box_y=$((by + 168))
box_open() {  # shot
    # Mostly white, and its corners are the box's, not the desktop's.
    [ "$(count_colour "$1" "255,255,255" 4 62 19 $box_x $box_y)" -ge 600 ] || return 1
    local x y
    for x in $((box_x + 1)) $((box_x + 60)); do
        for y in $((box_y + 1)) $((box_y + 17)); do
            near "$(pixel "$1" $x $y)" "$(pattern_at $x $y)" 30 && return 1
        done
    done
    return 0
}
box_closed() { [ "$(count_colour "$1" "255,255,255" 4 62 19 $box_x $box_y)" -lt 100 ]; }
open_box() {  # shot
    xdotool mousemove $((bx + 34)) $((by + 178)) click --repeat 2 --delay 60 1
    wait_for_shot "$1" "the double click on the counter did not open the page-number box" box_open
}

# 1. Digits and Return: a letter is not typed, 7 shows entries 6 and 7.
open_box box-open
xdotool type --delay 50 x7
xdotool key Return
wait_for_spread jumped "${COLOURS[6]}" "${COLOURS[7]}"
wait_for_shot jumped-closed "the box stayed open after Return" box_closed

# 2. Esc closes the box; nothing turns.
open_box box-again
xdotool type --delay 50 3
xdotool key Escape
wait_for_shot escaped "Esc did not close the box" box_closed
wait_for_spread still "${COLOURS[6]}" "${COLOURS[7]}"

# The keys still turn the book afterwards.
xdotool key Left
wait_for_spread turned "${COLOURS[8]}" "${COLOURS[9]}"
echo "book page number e2e ($E2E_WM): ok"
