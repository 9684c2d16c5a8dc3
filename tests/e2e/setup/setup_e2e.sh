# The setups window in the real program on a real X server:
#  1. the club opens it beside the book; a folder is opened in the folder
#     list; three files are selected and the arrow adds the two complete ones
#     (the broken one stays selected); "All" adds every complete file; "Ok"
#     shows the album in the book;
#  2. "Save Album" saves it through the real dialog into the Albums folder,
#     remembers it, and asks before overwriting it;
#  3. "Clear", "Open Album" and the last entry selected show the album read
#     back; "Exit" ends the program.
# Screenshots go to $E2E_OUT.
source "$E2E_SUPPORT/e2e.sh" || exit 1

work=$(mktemp -d)
trap 'e2e_cleanup; rm -rf "$work"' EXIT

# A program folder of our own, with a picture folder beside the program, so
# that the folder list shows it when the window first opens.
prog="$work/marlowen"
mkdir -p "$prog/Albums" "$prog/Pictures"
cp "$MARLOWEN_BIN/marlowen" "$MARLOWEN_BIN/none.err" "$prog/"
cp -r "$MARLOWEN_BIN/art" "$prog/"
pics="$prog/Pictures"
convert -size 64x48 'xc:rgb(220,30,30)' "$pics/a_red.bmp"
convert -size 64x48 'xc:rgb(30,40,210)' "$pics/b_broken.jpg"
head -c -2 "$pics/b_broken.jpg" >"$work/cut" && mv "$work/cut" "$pics/b_broken.jpg"
convert -size 64x48 'xc:rgb(30,40,210)' "$pics/c_blue.jpg"
convert -size 64x48 'xc:rgb(20,170,40)' "$pics/d_green.gif"

# The remembered album is gone: the book starts empty, without the setups,
# and a message says why; once it is read the book has the keyboard.
settings="$XDG_CONFIG_HOME/Brisvane/Brisvane.conf"
mkdir -p "$(dirname "$settings")"
printf '[Album]\nLast=%s\n' "$work/deleted.alb" >"$settings"

start_desktop
E2E_PROGRAM="$prog/marlowen" start_program
read -r bx by _ _ < <(window_geometry "$book")
gone=$(wait_for_window '^Brisvane$')
shot start_failure
eventually 5 has_focus "$gone" || fail "the message of the album not opened did not take the keyboard"
xdotool key Return
eventually 5 bash -c '! xdotool search --onlyvisible --name "^Brisvane$" >/dev/null 2>&1' ||
    fail "the message of the album not opened did not close on Return"
setups_shown() { [ -n "$(xdotool search --onlyvisible --name '^Marlowen - Setups$' 2>/dev/null)" ]; }
# The book takes the keyboard as the last step of its start-up, after it
# would have opened the setups window; a window manager may map that window
# a moment later, so it is looked for a little longer.
eventually 10 has_focus "$book" || fail "the book did not take the keyboard at start"
! eventually 1 setups_shown || fail "the setups window opened at start although an album was remembered"

# Clicks within one window need no wait between them: the program handles
# them, and keys after them, in the order they came. What a click brings
# about is waited for where it matters.
click() { xdotool mousemove "$1" "$2" click 1; }
# The club sits in the book's bottom-right corner.
open_setups() {
    click $((bx + 440)) $((by + 173))
    setups=$(wait_for_window '^Marlowen - Setups$')
    eventually 5 has_focus "$setups" || fail "the setups window did not take the keyboard"
}
# A menu command of "Files": the menu opens under its title, then the item
# is reached with the arrow keys (separators are skipped).
menu_open() { xdotool search --onlyvisible --pid "$program" 2>/dev/null | grep -vx -e "$book" -e "$setups" | grep -q .; }
menu() {  # number of the item, from 1
    click $((sx + 20)) $((sy + 9))
    eventually 5 menu_open || fail "the menu \"Files\" did not open"
    for _ in $(seq 1 "$1"); do xdotool key Down; done
    xdotool key Return
}
# Waits for a file dialog (the window's id in $dialog) to take the keyboard.
wait_for_dialog() {
    dialog=$(wait_for_window '^Brisvane$')
    eventually 5 has_focus "$dialog" || fail "the file dialog did not take the keyboard"
}
page_colour() {  # shot, left|right
    local x=$((bx + 128))
    [ "$2" = right ] && x=$((bx + 328))
    pixel "$1" $x $((by + 94))
}

# 1. Building the album.
open_setups
read -r sx sy sw sh < <(window_geometry "$setups")
read -r fx fy < <(frame_position "$setups")
[ "$fx" -eq $((bx + 67)) ] && [ "$fy" -eq $((by + 67)) ] ||
    fail "the setups window is at $fx,$fy, not 1000 twips right of and below the book at $bx,$by"
[ "$sw $sh" = "396 326" ] || fail "the setups window is $sw x $sh"
eventually 5 grey_frame || fail "no grey frame under the menu"

# The rows of the lists, found in a screenshot from what the list shows
# (list_rows.py), so that any font and row height will do: the file list
# under the folder list, the album on the right. The rectangles lie inside
# the lists' frames, as the window lays them out in pixels, whatever the
# font: the file list from 164 below the panel's top, the album from 40.
FILES="$((sx + 14)) $((py + 166)) 144 110" ALBUM="$((sx + 232)) $((py + 42)) 148 200"
list_rows() {  # list shot: a line "top bottom selected|plain" per row with text
    local x y w h
    read -r x y w h <<<"$1"
    convert "$E2E_OUT/$2.png" -crop "${w}x$h+$x+$y" +repage -depth 8 rgb:- |
        python3 "$(dirname "${BASH_SOURCE[0]}")/list_rows.py" "$x" "$y" "$w" "$h"
}
row_selected() {  # list row shot
    [ "$(list_rows "$1" "$3" | sed -n "$(($2 + 1))p" | cut -d' ' -f3)" = selected ]
}
# Whether exactly the first n rows of a list show text.
rows_filled() {  # list n shot
    local rows
    rows=$(list_rows "$1" "$3") || return 1
    [ "$(grep -c . <<<"$rows")" -eq "$2" ]
}

# The folder list: a click selects a row, typing finds "Pictures", Enter opens it.
click $((sx + 52)) $((py + 76))
xdotool type --delay 60 Pictures
xdotool key Return
# The file list: a_red, b_broken, c_blue, d_green.
wait_for_shot files_listed "the file list does not show the four files of Pictures" rows_filled "$FILES" 4
# Select the first three.
click $((sx + 52)) $((py + 172))
xdotool key Down space Down space
first_three_selected() { row_selected "$FILES" 0 "$1" && row_selected "$FILES" 1 "$1" && row_selected "$FILES" 2 "$1" && ! row_selected "$FILES" 3 "$1"; }
wait_for_shot files_selected "the first three files are not shown selected" first_three_selected
click $((sx + 196)) $((py + 244))   # the arrow
wait_for_shot arrow_added "the album does not show two entries after the arrow" rows_filled "$ALBUM" 2
click $((sx + 196)) $((py + 177))   # "All"
click $((sx + 270)) $((py + 48))    # the first entry of the album
first_of_five() { rows_filled "$ALBUM" 5 "$1" && row_selected "$ALBUM" 0 "$1"; }
wait_for_shot album_built "the album does not show five entries, the first selected, after \"All\"" first_of_five
click $((sx + 358)) $((py + 282))   # "Ok"
setups_gone() { [ -z "$(xdotool search --onlyvisible --name '^Marlowen - Setups$' 2>/dev/null)" ]; }
eventually 5 setups_gone || fail "\"Ok\" left the setups window open"
wait_for_spread book_shown "220,30,30" "30,40,210"

# 2. Saving through the real dialog, which starts in the Albums folder.
open_setups
menu 2
wait_for_dialog
shot save_dialog
xdotool type --delay 30 mine
xdotool key Return
album="$prog/Albums/mine.alb"
saved() { [ -f "$album" ] && grep -qx "Last=$album" "$settings"; }
eventually 5 saved || fail "the album was not saved as $album"
python3 - "$album" "$pics/" <<'PY' || fail "the saved album is not the one built"
import struct, sys
data = open(sys.argv[1], "rb").read()
pos = 2
def record():
    global pos
    (n,) = struct.unpack_from("<H", data, pos)
    text = data[pos + 2:pos + 2 + n].decode()
    pos += 2 + n
    return text
last = struct.unpack_from("<h", data, 0)[0]
folders = [record() for _ in range(32770)]
names = [record() for _ in range(last + 1)]
expected = ["a_red.bmp", "c_blue.jpg", "a_red.bmp", "c_blue.jpg", "d_green.gif"]
ok = names == expected and folders[1:6] == [sys.argv[2]] * 5 and folders[0] == "" and pos == len(data)
print("saved:", names, folders[1])
sys.exit(0 if ok else 1)
PY
grep -qx "Last=$album" "$settings" || fail "setting Last is not $album: $(grep Last "$settings")"
saved_sum=$(md5sum <"$album")

# Saving over it asks first; "No" and cancel leave it as it was.
menu 2
wait_for_dialog
xdotool type --delay 30 mine
xdotool key Return
dialogs() { [ "$( { xdotool search --onlyvisible --name '^Brisvane$' 2>/dev/null || true; } | wc -l)" -ge "$1" ]; }
eventually 5 dialogs 2 || true
shot overwrite_asked
asked=$( { xdotool search --onlyvisible --name '^Brisvane$' || true; } | wc -l)
[ "$asked" -ge 2 ] || fail "no question before overwriting ($asked windows named Brisvane)"
xdotool key Escape
no_dialog_above_one() { ! dialogs 2; }
eventually 5 no_dialog_above_one || fail "the question stayed after Esc"
xdotool key Escape
no_dialog() { ! dialogs 1; }
eventually 5 no_dialog || fail "a dialog is still open"
[ "$(md5sum <"$album")" = "$saved_sum" ] || fail "the album changed although overwriting was refused"

# 3. Clear, open the album again through the dialog, show its last spread.
click $((sx + 196)) $((py + 209))   # "Clear"
wait_for_shot cleared "the album is not empty after \"Clear\"" rows_filled "$ALBUM" 0
menu 1
wait_for_dialog
shot open_dialog
xdotool type --delay 20 "$album"
xdotool key Return
eventually 5 no_dialog || fail "the open dialog stayed open"
# The album is read once the dialog has gone: the click waits for its rows.
wait_for_shot reopened_list "the album read back does not show five entries" rows_filled "$ALBUM" 5
click $((sx + 270)) $((py + 48))
xdotool key End
last_of_five() { rows_filled "$ALBUM" 5 "$1" && row_selected "$ALBUM" 4 "$1"; }
wait_for_shot reopened "the album read back does not show five entries, the last selected" last_of_five
click $((sx + 358)) $((py + 282))   # "Ok"
eventually 5 setups_gone || fail "\"Ok\" left the setups window open"
wait_for_spread last_spread "30,40,210" "20,170,40"

# "About" shows the program's about box; a key closes it.
open_setups
menu 5
about=$(wait_for_window '^About Marlowen$')
eventually 5 has_focus "$about" || fail "the about box did not take the keyboard"
about_gone() { [ -z "$(xdotool search --onlyvisible --name '^About Marlowen$' 2>/dev/null)" ]; }
xdotool key Escape
eventually 5 about_gone || fail "the about box stayed after Esc"

# "Exit" ends the program at once.
menu 6
wait_ended "$program" 5 "the program after \"Exit\"" && status=0 || status=$?
[ "$status" -eq 0 ] || fail "the program ended with status $status"
echo "setups e2e: ok"
