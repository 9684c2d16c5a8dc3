# Hovering over a page that shows the fallback picture brings up a tooltip
# window beside the pointer, which says the file's path and why; a page
# that shows its picture brings none, and the "X" says what it does.
source "$E2E_SUPPORT/e2e.sh" || exit 1

work=$(mktemp -d)
trap 'e2e_cleanup; rm -rf "$work"' EXIT
BLUE="0,0,255"
convert -size 64x48 "xc:rgb(255,0,0)" "$work/gone <i>.bmp"
convert -size 64x48 "xc:rgb($BLUE)" "$work/blue.bmp"
"$MARLOWEN_BIN/marlowen-tool" create "$work/test.alb" "$work/gone <i>.bmp" "$work/blue.bmp" 2>/dev/null
rm "$work/gone <i>.bmp"

# The program's visible tooltip windows, one id a line.
tooltips() {
    local id
    for id in $(xdotool search --onlyvisible --pid "$program" 2>/dev/null || true); do
        xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q TOOLTIP && echo "$id"
    done
    return 0
}
tooltip_shown() { [ -n "$(tooltips)" ]; }
no_tooltip() { [ -z "$(tooltips)" ]; }

start_desktop
start_program "$work/test.alb"
read -r bx by bw _ < <(window_geometry "$book")
wait_for_pixel start $((bx + 328)) $((by + 94)) "$BLUE"
near "$(pixel start $((bx + 128)) $((by + 94)))" "255,0,0" && fail "the missing picture's page shows the picture"

# 1. Over the right page, which shows its picture: no tooltip comes.
xdotool mousemove $((bx + 328)) $((by + 94))
sleep 0.1
xdotool mousemove $((bx + 330)) $((by + 96))
# The toolkit shows a tooltip after about 700 ms of rest; wait well past it.
eventually 2 tooltip_shown && fail "a page that shows its picture brought a tooltip"

# 2. Over the left page, showing the fallback picture: a tooltip window
# beside the pointer, wide enough for the path.
xdotool mousemove $((bx + 126)) $((by + 92))
sleep 0.1
xdotool mousemove $((bx + 128)) $((by + 94))
eventually 10 tooltip_shown || fail "no tooltip over the fallback page"
tip=$(tooltips | head -n 1)
read -r tx ty tw th < <(window_geometry "$tip")
echo "tooltip at $tx,$ty, $tw x $th"
(( tx > bx + 128 - 400 && tx < bx + 128 + 400 && ty > by + 94 - 100 && ty < by + 94 + 100 )) ||
    fail "the tooltip stands at $tx,$ty, far from the pointer"
(( tw > 200 && th > 20 )) || fail "the tooltip, $tw x $th, cannot hold a path and a reason on two lines"
shot page-tooltip
# Its text is dark on a light ground: many dark pixels inside it.
dark=$(count_colour page-tooltip "0,0,0" 30 "$tw" "$th" "$tx" "$ty")
(( dark > 100 )) || fail "the tooltip shows no text ($dark dark pixels)"

# 3. Over the "X": its own tooltip, once the page's is gone.
xdotool mousemove $((bx + 438)) $((by + 10))
sleep 0.1
xdotool mousemove $((bx + 439)) $((by + 11))
eventually 10 tooltip_shown || fail "no tooltip over the X"
shot x-tooltip
echo "page tooltip e2e ($E2E_WM): ok"
