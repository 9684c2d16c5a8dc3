# Ctrl+Z and Ctrl+Shift+Z typed into the real setups window:
#  1. "Clear" empties the album of four; Ctrl+Z brings all four back;
#  2. Delete takes the first entry away, Ctrl+Z brings it back selected,
#     Ctrl+Shift+Z takes it away again, Ctrl+Z once more brings it back;
#  3. "Ok" shows the whole album from its first picture.
# Screenshots go to $E2E_OUT.
source "$E2E_SUPPORT/e2e.sh" || exit 1

start_colour_book 4
click() { xdotool mousemove "$1" "$2" click 1; }
click $((bx + 440)) $((by + 173))   # the club
setups=$(wait_for_window '^Marlowen - Setups$')
eventually 5 has_focus "$setups" || fail "the setups window did not take the keyboard"
read -r sx sy _ _ < <(window_geometry "$setups")

eventually 5 grey_frame || fail "no grey frame under the menu"

# The album list's rows, read from a screenshot as the setups scenario does.
ALBUM="$((sx + 232)) $((py + 42)) 148 200"
list_rows() {  # shot: a line "top bottom selected|plain" per row with text
    local x y w h
    read -r x y w h <<<"$ALBUM"
    convert "$E2E_OUT/$1.png" -crop "${w}x$h+$x+$y" +repage -depth 8 rgb:- |
        python3 "$(dirname "${BASH_SOURCE[0]}")/../setup/list_rows.py" "$x" "$y" "$w" "$h"
}
rows() {  # n shot
    local listed
    listed=$(list_rows "$2") || return 1
    [ "$(grep -c . <<<"$listed")" -eq "$1" ]
}
first_selected() {  # n shot
    rows "$1" "$2" && [ "$(list_rows "$2" | sed -n 1p | cut -d' ' -f3)" = selected ]
}
wait_for_shot opened "the album list does not show the four entries" rows 4

# 1. "Clear", then Ctrl+Z.
click $((sx + 196)) $((py + 209))
wait_for_shot cleared "\"Clear\" did not empty the list" rows 0
xdotool key ctrl+z
wait_for_shot clear_undone "Ctrl+Z did not bring the four entries back" first_selected 4

# 2. Delete the first entry; take it back, again, and back.
click $((sx + 270)) $((py + 48))
xdotool key Delete
wait_for_shot deleted "Delete did not take the first entry away" rows 3
xdotool key ctrl+z
wait_for_shot delete_undone "Ctrl+Z did not bring the deleted entry back, selected" first_selected 4
xdotool key ctrl+shift+z
wait_for_shot delete_redone "Ctrl+Shift+Z did not delete the entry again" rows 3
xdotool key ctrl+z
wait_for_shot delete_undone_again "a second Ctrl+Z did not bring the entry back" first_selected 4

# 3. The book shows the whole album again, from its first picture.
click $((sx + 358)) $((py + 282))   # "Ok"
setups_gone() { [ -z "$(xdotool search --onlyvisible --name '^Marlowen - Setups$' 2>/dev/null)" ]; }
eventually 5 setups_gone || fail "\"Ok\" left the setups window open"
wait_for_spread book_shown "${COLOURS[0]}" "${COLOURS[1]}"
echo "undo e2e: ok"
