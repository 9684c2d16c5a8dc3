# Files > Find Moved Pictures... in the real setups window, with the real
# folder dialog: the album's pictures are moved to another folder, so the
# book shows "Picture missing"; the dialog is told the new folder, a note
# says so, and "Ok" shows the pictures from their new place.
# Screenshots go to $E2E_OUT.
source "$E2E_SUPPORT/e2e.sh" || exit 1

start_colour_book 4
mkdir -p "$work/moved"
mv "$work"/p*.bmp "$work/moved/"
click() { xdotool mousemove "$1" "$2" click 1; }
click $((bx + 440)) $((by + 173))   # the club
setups=$(wait_for_window '^Marlowen - Setups$')
eventually 5 has_focus "$setups" || fail "the setups window did not take the keyboard"
read -r sx sy _ _ < <(window_geometry "$setups")

# "Files", then its fourth item.
menu_open() { xdotool search --onlyvisible --pid "$program" 2>/dev/null | grep -vx -e "$book" -e "$setups" | grep -q .; }
click $((sx + 20)) $((sy + 9))
eventually 5 menu_open || fail "the menu \"Files\" did not open"
xdotool key Down Down Down Down Return
dialog=$(wait_for_window '^Where is .* now\?$')
eventually 5 has_focus "$dialog" || fail "the folder dialog did not take the keyboard"
shot folder_dialog
xdotool type --delay 20 "$work/moved/"
xdotool key Return
note=$(wait_for_window '^Brisvane$')
eventually 5 has_focus "$note" || fail "the note did not take the keyboard"
shot note
xdotool key Return
note_gone() { [ -z "$(xdotool search --onlyvisible --name '^Brisvane$' 2>/dev/null)" ]; }
eventually 5 note_gone || fail "the note stayed after Enter"

click $((sx + 358)) $((sy + 300))   # "Ok", below the menu
# The book was at its first spread (index 1): "Ok" turns to pictures 2 and 3.
wait_for_spread relinked "${COLOURS[1]}" "${COLOURS[2]}"
echo "find moved e2e: ok"
