# A folder named on the command line, as a file manager's "Open With" names
# it, on a real X server, bare or under a window manager (run_e2e.sh):
#  1. a folder of pictures opens as a book: the first spread shows the
#     scanner's first two pictures (BMP before JPG, a folder's own pictures
#     before its subfolders'), an arrow turns to the next; nothing is saved
#     and the remembered album stays; the "X" ends the program;
#  2. an empty folder opens the book with blank pages, and the program goes
#     on answering (the club opens the setups window) until the "X" ends it;
#  3. a folder of nine pictures: the club opens the setups window and Esc
#     leaves it (under a window manager, its Close as well); the book has
#     the keyboard again, and Left turns on to the ninth picture, alone on
#     the last spread's left page;
#  4. the "X" ends the program cleanly while a folder of 40,000 files is
#     still being walked.
# Screenshots go to $E2E_OUT.
source "$E2E_SUPPORT/e2e.sh" || exit 1

work=$(mktemp -d)
trap 'e2e_cleanup; rm -rf "$work"' EXIT

trip="$work/Trip"
mkdir -p "$trip/Holiday" "$work/Empty"
# cover.jpg sorts first, but BMP pictures come before JPG ones; zebra.bmp is
# the folder's own, so it comes before Holiday's apple.bmp.
convert -size 64x48 'xc:rgb(20,170,40)' -quality 95 "$trip/cover.jpg"
convert -size 64x48 'xc:rgb(220,30,30)' "$trip/zebra.bmp"
convert -size 64x48 'xc:rgb(30,40,210)' "$trip/Holiday/apple.bmp"
printf 'not a picture' >"$trip/notes.txt"
before=$(cd "$work" && find . | sort)

settings="$XDG_CONFIG_HOME/Brisvane/Brisvane.conf"
mkdir -p "$(dirname "$settings")"
printf '[Album]\nLast=%s\n' "$work/remembered.alb" >"$settings"
settings_before=$(cat "$settings")

# Clicks the stroke of the book's "X" in the screenshot $1 (the book $2
# pixels wider than at start) and waits for the program to end.
end_with_x() {
    local bx by x y left
    read -r bx by _ _ < <(window_geometry "$book")
    left=$((bx + 432 + ${2:-0}))
    read -r x y < <(convert "$E2E_OUT/$1.png" -crop "14x13+$left+$((by + 5))" -depth 8 txt:- |
        awk -F'[ ,:()]+' 'NR > 1 && $3 < 90 && $4 < 90 && $5 > 120 { print $1, $2; exit }') || true
    [ -n "$x" ] || fail "$1: no stroke of the \"X\" found"
    xdotool mousemove $((left + x)) $((by + 5 + y)) click 1
    wait_ended_cleanly "$program" 5 "the program after a click on the \"X\""
}

start_desktop

# 1. The folder of pictures.
start_program "$trip"
wait_for_spread folder-first-spread "220,30,30" "30,40,210"
echo "folder: the first spread shows zebra.bmp and Holiday/apple.bmp"
xdotool key Left
read -r bx by _ _ < <(window_geometry "$book")
# The whole left page, once the turn is over.
turned() { near "$(pixel "$1" $((bx + 40)) $((by + 94)))" 20,170,40 && near "$(pixel "$1" $((bx + 190)) $((by + 94)))" 20,170,40; }
wait_for_shot folder-second-spread "Left did not turn to cover.jpg" turned
echo "folder: Left turns to cover.jpg"
end_with_x folder-second-spread
[ "$(cd "$work" && find . | sort)" = "$before" ] || fail "files appeared or went: $(cd "$work" && find . | sort)"
[ "$(cat "$settings")" = "$settings_before" ] || fail "the settings changed: $(cat "$settings")"
echo "folder: nothing saved, the remembered album kept"

# 2. An empty folder.
start_program "$work/Empty"
wait_for_spread empty-folder "255,255,255" "255,255,255"
# Still answering: the club opens the setups window, with an empty list,
# and Esc hides it again.
read -r bx by _ _ < <(window_geometry "$book")
xdotool mousemove $((bx + 440)) $((by + 172)) click 1
setups=$(wait_for_window '^Marlowen - Setups$')
shot empty-folder-setups
# Typed as a user types it, into the window that has the keyboard. (A key
# sent to a named window leaves the server thinking Esc is still held, and
# its repeats would close the next setups window at once.)
eventually 5 has_focus "$setups" || fail "the setups window did not get the keyboard"
xdotool key Escape
setups_hidden() { ! xdotool search --onlyvisible --name '^Marlowen - Setups$' >/dev/null 2>&1; }
eventually 5 setups_hidden || fail "Esc left the setups window open"
shot empty-folder-end
end_with_x empty-folder-end
echo "folder: an empty folder gives blank pages, and the program answers"

# 3. Nine pictures, and the setups window opened and left before turning.
nine=("255,0,0" "0,0,255" "0,160,0" "255,128,0" "128,0,128" "0,200,200" "200,200,0" "128,64,0" "255,128,192")
mkdir "$work/Nine"
for i in "${!nine[@]}"; do convert -size 64x48 "xc:rgb(${nine[$i]})" "$work/Nine/p$i.bmp"; done
start_program "$work/Nine"
wait_for_spread nine-first "${nine[0]}" "${nine[1]}"
read -r bx by _ _ < <(window_geometry "$book")
setups_hidden() { ! xdotool search --onlyvisible --name '^Marlowen - Setups$' >/dev/null 2>&1; }
# Opens the setups window with the club and leaves it by $1: "esc" (a key
# typed into it) or "close" (the window manager's Close).
open_and_leave_setups() {
    # From off the book, so that it sees the pointer come to the club.
    xdotool mousemove 5 5 sleep 0.1 mousemove $((bx + 440)) $((by + 172)) sleep 0.1 click 1
    setups=$(wait_for_window '^Marlowen - Setups$')
    eventually 5 has_focus "$setups" || fail "the setups window did not get the keyboard"
    shot "nine-setups-$1"
    if [ "$1" = esc ]; then
        xdotool key Escape
    else
        wmctrl -i -c "$setups"
    fi
    eventually 5 setups_hidden || fail "$1 left the setups window open"
}
# The left page's middle shows a colour: the new page, or the sheet that
# brings it as it unfolds.
left_page_shows() { near "$(pixel "$2" $((bx + 128)) $((by + 94)))" "$1"; }
# Presses an arrow key and waits for picture $2 on the left page.
turn_to() {  # key picture shot
    xdotool key "$1"
    wait_for_shot "$3" "$1 did not turn to picture $(($2 + 1)) on the left page" left_page_shows "${nine[$2]}"
}
open_and_leave_setups esc
for picture in 2 4 6 8; do turn_to Left "$picture" "nine-left-$picture"; done
echo "folder: after Esc in the setups window, Left turns to the ninth picture"
last=nine-left-8
if [ "$E2E_WM" != bare ]; then
    open_and_leave_setups close
    turn_to Right 6 nine-back
    turn_to Left 8 nine-again
    echo "folder: after the window manager's Close of the setups window, Left turns to the ninth picture"
    last=nine-again
fi
end_with_x "$last"

# 4. A folder of 40,000 pictures: the "X" ends the program at once, cleanly,
# while the pictures are still being looked for.
mkdir "$work/Many"
for ((i = 0; i < 40000; i++)); do printf 'x\xff\xd9' >"$work/Many/p$i.jpg"; done
start_program "$work/Many"
shot many-walking
end_with_x many-walking
echo "folder: the program ended while a folder of 40,000 files was walked"
echo "folder e2e (${E2E_WM}): ok"
