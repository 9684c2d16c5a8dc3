# The setups window and the scanner in the real program on a real X server,
# asked by the window manager to minimise and to maximise:
#  1. minimising the setups window (which also takes the book away under
#     openbox) gives both back at once, and the setups window keeps the
#     keyboard;
#  2. maximising it leaves it as large as it was;
#  3. minimising the scanner gives back the scanner, the setups window and
#     the book; Esc then closes the scanner as its close box does.
# On a bare server nothing minimises; the scenario shows that the requests
# harm nothing there. Screenshots go to $E2E_OUT.
source "$E2E_SUPPORT/e2e.sh" || exit 1

# No album is known: the setups window opens at start.
rm -f "$XDG_CONFIG_HOME/Brisvane/Brisvane.conf"
start_desktop
start_program
setups=$(wait_for_window '^Marlowen - Setups$')
eventually 10 has_focus "$setups" || fail "the setups window did not take the keyboard at start"

viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
# Waits until every window given is on the screen.
all_viewable() {
    local id
    for id in "$@"; do viewable "$id" || return 1; done
}
# Asks the window manager to minimise a window, as its title bar, its keys
# or a task bar do (an ICCCM iconify request to the root window).
minimise() { xdotool windowminimize "$1"; }

# 1. The setups window.
minimise "$setups"
# Under openbox the windows go first; they must come back on their own.
eventually 5 all_viewable "$setups" "$book" || fail "minimising the setups window left it or the book off the screen"
shot setups_minimised
eventually 5 has_focus "$setups" || fail "the setups window came back without the keyboard"
echo "ok: minimising the setups window left it and the book on the screen"

# 2. Maximising changes nothing to be seen.
size() { window_geometry "$1" | cut -d' ' -f3-; }
before=$(size "$setups")
wmctrl -i -r "$setups" -b add,maximized_vert,maximized_horz
size_changed() { [ "$(size "$setups")" != "$before" ]; }
! eventually 1 size_changed || fail "maximising the setups window made it $(size "$setups"), not $before"
echo "ok: maximising the setups window kept its size"

# 3. The scanner, from the menu "Files": its third item.
read -r sx sy _ _ < <(window_geometry "$setups")
xdotool mousemove $((sx + 20)) $((sy + 9)) click 1
menu_open() { xdotool search --onlyvisible --pid "$program" 2>/dev/null | grep -vx -e "$book" -e "$setups" | grep -q .; }
eventually 5 menu_open || fail "the menu \"Files\" did not open"
xdotool key Down Down Down Return
scanner=$(wait_for_window '^Scanner$')
eventually 5 has_focus "$scanner" || fail "the scanner did not take the keyboard"
minimise "$scanner"
eventually 5 all_viewable "$scanner" "$setups" "$book" ||
    fail "minimising the scanner left it, the setups window or the book off the screen"
shot scanner_minimised
eventually 5 has_focus "$scanner" || fail "the scanner came back without the keyboard"
echo "ok: minimising the scanner left all three windows on the screen"

xdotool key Escape
scanner_gone() { ! viewable "$scanner"; }
eventually 5 scanner_gone || fail "Esc did not close the scanner"
eventually 5 all_viewable "$setups" "$book" || fail "closing the scanner took the setups window or the book away"
echo "ok: Esc closed the scanner and left the setups window"

