# Closing the book from outside the program, as users do: Alt+F4, a
# taskbar's Close (wmctrl -c, the same request), or a bare WM_DELETE_WINDOW
# where no window manager runs. The program must end, with status 0, as the
# "X" ends it; a request during a page turn acts once the turn is over.
#
#   book_close_e2e.sh BOOK_WATCH
source "$E2E_SUPPORT/e2e.sh" || exit 1
watch=${1:?usage: book_close_e2e.sh BOOK_WATCH}

work=$(mktemp -d)
trap 'e2e_cleanup; rm -rf "$work"' EXIT
RED="255,0,0" BLUE="0,0,255" GREEN="0,160,0" ORANGE="255,128,0"
files=()
for c in "$RED" "$BLUE" "$GREEN" "$ORANGE"; do
    convert -size 64x48 "xc:rgb($c)" "$work/p-${c//,/_}.bmp"
    files+=("$work/p-${c//,/_}.bmp")
done
"$MARLOWEN_BIN/marlowen-tool" create "$work/test.alb" "${files[@]}" 2>/dev/null

if [ "$E2E_WM" = openbox ]; then
    command -v wmctrl >/dev/null || fail "wmctrl is not installed (scripts/deps.sh installs it for tests)"
fi

start_desktop

# Whether the program still has a window on the screen.
book_shown() { xdotool search --onlyvisible --name '^Marlowen$' >/dev/null 2>&1; }

# 1. At rest: Alt+F4 under the window manager (its own key binding), the
# message itself on a bare server.
start_program "$work/test.alb"
wait_for_spread rest "$RED" "$BLUE"
if [ "$E2E_WM" = openbox ]; then
    xdotool windowactivate --sync "$book" 2>/dev/null || xdotool windowfocus --sync "$book"
    eventually 5 has_focus "$book" || fail "the book never had the focus"
    xdotool key alt+F4
    how="Alt+F4"
else
    "$watch" close "$book" || fail "could not ask the book to close"
    how="WM_DELETE_WINDOW"
fi
wait_ended "$program" 5 "the program after $how" || fail "the program ended with status $? after $how"
book_shown && fail "a book window is left after $how"
echo "$how at rest ended the program"

# 2. During a slow turn (roll step 1: 201 frames a half, about 7 s): a
# taskbar's Close (wmctrl) under the window manager, the message on a bare
# server. The turn goes on to its end first.
start_program "$work/test.alb"
read -r bx by _ _ < <(window_geometry "$book")
wait_for_spread slow "$RED" "$BLUE"
xdotool windowfocus --sync "$book" 2>/dev/null || true
xdotool key Next Next Next Next Left
# The sheet has begun to fold: the right page's outer edge shows the new
# picture while the page near the spine still shows the old one.
turn_started() {  # shot
    near "$(pixel "$1" $((bx + 418)) $((by + 94)))" "$ORANGE" && near "$(pixel "$1" $((bx + 258)) $((by + 94)))" "$BLUE"
}
wait_for_shot turning "the turn did not start" turn_started
if [ "$E2E_WM" = openbox ]; then
    wmctrl -c Marlowen || fail "wmctrl found no Marlowen window"
    how="wmctrl -c"
else
    "$watch" close "$book" || fail "could not ask the book to close"
    how="WM_DELETE_WINDOW"
fi
# The request waits for the turn: the sheet goes on folding and the new
# left page comes, with the program still running.
wait_for_pixel mid-turn $((bx + 258)) $((by + 94)) "$ORANGE"
kill -0 "$program" 2>/dev/null || fail "the program ended in the middle of the turn"
wait_ended "$program" 20 "the program after $how during a turn" ||
    fail "the program ended with status $? after $how during a turn"
book_shown && fail "a book window is left after $how during a turn"
echo "$how during a turn ended the program once the turn was over"
echo "book close e2e ($E2E_WM): ok"
