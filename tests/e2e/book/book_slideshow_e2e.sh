# The slideshow in the real program on a real X server: F5 turns the book
# forward on its own, one spread a wait (here the shortest, a second, as
# kept in the settings), until a key ends it; the key then does its usual
# work. F5 again starts it anew.
source "$E2E_SUPPORT/e2e.sh" || exit 1

settings="$XDG_CONFIG_HOME/Brisvane/Brisvane.conf"
mkdir -p "$(dirname "$settings")"
printf '[Book]\nSlideshowSeconds=1\n' >"$settings"
start_colour_book 8
eventually 10 has_focus "$book" || fail "the book did not take the keyboard"

# 1. F5: the spreads come one after the other without a key.
xdotool key F5
# The wait shows in the counter's place for a moment.
note_shown() { [ "$(count_colour "$1" 255,255,255 30 60 14 $((bx + 52)) $((by + 172)))" -gt 20 ]; }
wait_for_shot note "the wait did not show on the book" note_shown
wait_for_spread show-1 "${COLOURS[2]}" "${COLOURS[3]}"
wait_for_spread show-2 "${COLOURS[4]}" "${COLOURS[5]}"

# 2. Right ends the show and turns back, as by hand; nothing turns after.
xdotool key Right
wait_for_spread ended "${COLOURS[2]}" "${COLOURS[3]}"
spread_moved() {
    shot after-end
    ! near "$(pixel after-end $((bx + 328)) $((by + 94)))" "${COLOURS[3]}"
}
! eventually 3 spread_moved || fail "the book went on turning after the show ended"

# 3. F5 again: the show goes on from there to the last spread.
xdotool key F5
wait_for_spread again "${COLOURS[4]}" "${COLOURS[5]}"
wait_for_spread last "${COLOURS[6]}" "${COLOURS[7]}"
echo "book slideshow e2e ($E2E_WM): ok"
