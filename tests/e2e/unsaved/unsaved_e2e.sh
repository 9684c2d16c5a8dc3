# An album built in the setups window and never saved survives the "X":
#  1. the setups window (open at start, no album remembered) gets three
#     photographs with "All"; "Ok" shows them and the "X" ends the program
#     at once;
#  2. the next start asks whether to take the album up again; "Take it up"
#     puts it back in the setups list, and "Ok" shows it in the book;
#  3. the "X" again, and a start that lets it go: the kept album is gone and
#     the start after that asks nothing.
# Screenshots go to $E2E_OUT.
source "$E2E_SUPPORT/e2e.sh" || exit 1

work=$(mktemp -d)
trap 'e2e_cleanup; rm -rf "$work"' EXIT

# A program folder of our own, with the photographs beside the program,
# where the folder list starts.
prog="$work/marlowen" pics="$work/marlowen/Pictures"
mkdir -p "$pics"
cp -r "$MARLOWEN_BIN/marlowen" "$MARLOWEN_BIN/none.err" "$MARLOWEN_BIN/art" "$prog/"
RED="220,30,30" BLUE="30,40,210" GREEN="20,170,40"
# Photographs of a phone's sizes, landscape and portrait.
convert -size 4000x3000 "xc:rgb($RED)" -quality 90 "$pics/IMG_0001.jpg"
convert -size 3000x4000 "xc:rgb($BLUE)" -quality 90 "$pics/IMG_0002.jpg"
convert -size 4032x3024 "xc:rgb($GREEN)" -quality 90 "$pics/IMG_0003.jpg"
kept="$XDG_STATE_HOME/marlowen/unsaved.alb"

start_desktop
click() { xdotool mousemove "$1" "$2" click 1; }
setups_window() { xdotool search --onlyvisible --name '^Marlowen - Setups$' 2>/dev/null | head -n 1; }
offer_window() { xdotool search --onlyvisible --name '^Brisvane$' 2>/dev/null | head -n 1; }
no_offer() { [ -z "$(offer_window)" ]; }
setups_gone() { [ -z "$(setups_window)" ]; }
# The setups window's place and the top of its panel ($sx $sy $py).
place_setups() {
    setups=$(wait_for_window '^Marlowen - Setups$')
    eventually 5 has_focus "$setups" || fail "the setups window did not take the keyboard"
    read -r sx sy _ _ < <(window_geometry "$setups")
    shot setups_at_start
    py=""
    for y in $(seq "$sy" $((sy + 40))); do
        if near "$(pixel setups_at_start $((sx + 200)) "$y")" "192,192,192" 12; then py=$((y - 3)); break; fi
    done
    [ -n "$py" ] || fail "no grey frame under the setups window's menu"
    ALBUM="$((sx + 232)) $((py + 42)) 148 200"
}
list_rows() {  # list shot
    local x y w h
    read -r x y w h <<<"$1"
    convert "$E2E_OUT/$2.png" -crop "${w}x$h+$x+$y" +repage -depth 8 rgb:- |
        python3 "$E2E_SUPPORT/../setup/list_rows.py" "$x" "$y" "$w" "$h"
}
rows_filled() {  # list n shot
    local rows
    rows=$(list_rows "$1" "$3") || return 1
    [ "$(grep -c . <<<"$rows")" -eq "$2" ]
}
# A click on the stroke of the book's "X" (dark blue, in its top-right corner).
press_x() {  # shot
    read -r bx by _ _ < <(window_geometry "$book")
    shot "$1"
    read -r x y < <(convert "$E2E_OUT/$1.png" -crop "14x13+$((bx + 432))+$((by + 5))" -depth 8 txt:- |
        awk -F'[ ,:()]+' 'NR > 1 && $3 < 90 && $4 < 90 && $5 > 120 { print $1, $2; exit }') || true
    [ -n "$x" ] || fail "$1: no stroke of the \"X\" found"
    xdotool mousemove $((bx + 432 + x)) $((by + 5 + y)) click 1
    wait_ended_cleanly "$program" 10 "the program after the \"X\""
}
# Answers the question at start with the button the key reaches.
answer_offer() {  # shot key...
    local box
    box=$(wait_for_window '^Brisvane$')
    xdotool windowactivate --sync "$box" 2>/dev/null || xdotool windowfocus --sync "$box" 2>/dev/null || true
    eventually 5 has_focus "$box" || fail "the question did not take the keyboard"
    shot "$1"
    shift
    xdotool key "$@"
    eventually 5 no_offer || fail "the question stayed after $*"
}

# 1. Building the album, then the "X" at once.
E2E_PROGRAM="$prog/marlowen" start_program
place_setups
click $((sx + 52)) $((py + 76))
xdotool type --delay 60 Pictures
xdotool key Return
FILES="$((sx + 14)) $((py + 166)) 144 110"
wait_for_shot files_listed "the file list does not show the three photographs" rows_filled "$FILES" 3
click $((sx + 196)) $((py + 177))   # "All"
wait_for_shot album_built "the album does not show three entries after \"All\"" rows_filled "$ALBUM" 3
click $((sx + 358)) $((py + 282))   # "Ok"
eventually 5 setups_gone || fail "\"Ok\" left the setups window open"
wait_for_spread built_book "$RED" "$BLUE"
press_x built_book_x
[ -f "$kept" ] || fail "no album was kept after the \"X\""

# 2. The next start offers it back; taken up, it stands in the setups list.
E2E_PROGRAM="$prog/marlowen" start_program
answer_offer offered Return
place_setups
wait_for_shot taken_up "the setups list does not show the three entries taken up" rows_filled "$ALBUM" 3
click $((sx + 358)) $((py + 282))   # "Ok"
eventually 5 setups_gone || fail "\"Ok\" left the setups window open"
wait_for_spread taken_up_book "$RED" "$BLUE"
[ -f "$kept" ] || fail "the album taken up is no longer kept, though still unsaved"
press_x taken_up_x

# 3. Let go: removed, and the start after that asks nothing.
E2E_PROGRAM="$prog/marlowen" start_program
# "Let it go" is the other button: Tab reaches it.
answer_offer offered_again Tab space
[ ! -f "$kept" ] || fail "the album let go is still kept"
place_setups
rows_filled "$ALBUM" 0 setups_at_start || fail "the setups list is not empty after letting the album go"
xdotool key Escape
eventually 5 setups_gone || fail "Esc left the setups window open"
press_x let_go_x
E2E_PROGRAM="$prog/marlowen" start_program
place_setups
no_offer || fail "a question was asked with no album kept"
echo "an album built and ended with the \"X\" was offered back, taken up, then let go"
