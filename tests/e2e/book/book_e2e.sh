# The book on a real X server, bare or under a window manager (run_e2e.sh):
#  1. at rest: see-through corners over a patterned desktop, a click through
#     a corner, the pages showing their pictures, a drag;
#  2. a page turn, caught in many frames: no frame shows the key colour or a
#     black slab anywhere, and the turning sheet is seen in both halves;
#  3. a resize step in each direction: the whole cover shows, with the "X"
#     and the club, and a click on the "X" ends the program.
source "$E2E_SUPPORT/e2e.sh" || exit 1

work=$(mktemp -d)
trap 'e2e_cleanup; rm -rf "$work"' EXIT
RED="255,0,0" BLUE="0,0,255" GREEN="0,160,0" ORANGE="255,128,0" PURPLE="128,0,128"
KEY="78,97,188"
# An album of solid pictures, so pages are easy to read.
files=()
for c in "$RED" "$BLUE" "$GREEN" "$ORANGE" "$PURPLE"; do
    convert -size 64x48 "xc:rgb($c)" "$work/p-${c//,/_}.bmp"
    files+=("$work/p-${c//,/_}.bmp")
done
"$MARLOWEN_BIN/marlowen-tool" create "$work/test.alb" "${files[@]}" 2>/dev/null

start_desktop

# 1. At rest.
start_program "$work/test.alb"
read -r bx by bw bh < <(window_geometry "$book")
[ "$bw $bh" = "457 227" ] || fail "the book is $bw x $bh"
wait_for_spread book "$RED" "$BLUE"

# The top-left corner of the window is see-through: the desktop shows.
cx=$((bx + 1)); cy=$((by + 1))
near "$(pixel book $cx $cy)" "$(pattern_at $cx $cy)" 30 || fail "corner shows $(pixel book $cx $cy), not the desktop"
[ "$(count_colour book "$KEY" 2)" -eq 0 ] || fail "the key colour shows at rest"

# A click into the corner reaches the desktop below; one on the cover does
# not (the click into the corner after it shows that it would be logged
# by now).
xdotool mousemove $cx $cy click 1
wait_for_click $cx $cy || fail "the click into the corner did not reach the desktop"
xdotool mousemove $((bx + 12)) $((by + 100)) click 1
xdotool mousemove $((cx + 1)) $cy click 1
wait_for_click $((cx + 1)) $cy || fail "the second click into the corner did not reach the desktop"
! grep -q "click $((bx + 12)) $((by + 100))" "$E2E_OUT/clicks" || fail "the cover let a click through"

# Dragging the cover moves the book, the turn layer with it.
xdotool mousemove $((bx + 12)) $((by + 100)) mousedown 1
xdotool mousemove $((bx + 62)) $((by + 130))
xdotool mousemove $((bx + 112)) $((by + 160))
xdotool mouseup 1
for _ in $(seq 1 50); do
    read -r nx ny _ _ < <(window_geometry "$book")
    [ "$nx $ny" = "$((bx + 100)) $((by + 60))" ] && break
    sleep 0.1
done
[ "$nx" -eq $((bx + 100)) ] && [ "$ny" -eq $((by + 60)) ] || fail "dragged to $nx,$ny, expected $((bx + 100)),$((by + 60))"
bx=$nx; by=$ny
wait_for_spread dragged "$RED" "$BLUE"
near "$(pixel dragged $((bx + 1)) $((by + 1)))" "$(pattern_at $((bx + 1)) $((by + 1)))" 30 || fail "corner not see-through after the drag"
black_at_rest=$(count_colour dragged "0,0,0" 4)

# 2. A turn, slowed to a roll step of 1 (Page Down four times): 201 frames
# a half. Screenshots are taken until the next spread lies flat.
xdotool windowfocus --sync "$book" 2>/dev/null || true
xdotool key Next Next Next Next
xdotool key Left
frames=0
started=$SECONDS
while [ $((SECONDS - started)) -lt 40 ]; do
    shot "turn-$frames"
    frames=$((frames + 1))
    [ $((SECONDS - started)) -ge 2 ] && near "$(pixel "turn-$((frames - 1))" $((bx + 128)) $((by + 94)))" "$GREEN" &&
        near "$(pixel "turn-$((frames - 1))" $((bx + 328)) $((by + 94)))" "$ORANGE" && break
done
echo "$frames screenshots of the turn"
wait_for_spread turned "$GREEN" "$ORANGE"

# Each frame: no key colour and no more black than at rest, anywhere; the
# sheet seen where the turn is: the old right page narrowing over the new
# one (first half), the new left page widening over the old one (second).
# Rows through the middle of the pages, beside the binding strips.
first=0 second=0
for ((i = 0; i < frames; i++)); do
    f="turn-$i"
    key=$(count_colour "$f" "$KEY" 2)
    black=$(count_colour "$f" "0,0,0" 4)
    [ "$key" -eq 0 ] || fail "$f shows $key pixels of the key colour"
    [ "$black" -le $((black_at_rest + 20)) ] || fail "$f shows $black black pixels, $black_at_rest at rest"
    old=$(count_colour "$f" "$BLUE" 8 176 1 $((bx + 251)) $((by + 94)))
    new=$(count_colour "$f" "$ORANGE" 8 176 1 $((bx + 251)) $((by + 94)))
    [ "$old" -ge 4 ] && [ "$new" -ge 4 ] && first=$((first + 1))
    sheet=$(count_colour "$f" "$GREEN" 8 176 1 $((bx + 29)) $((by + 94)))
    under=$(count_colour "$f" "$RED" 8 176 1 $((bx + 29)) $((by + 94)))
    [ "$sheet" -ge 4 ] && [ "$under" -ge 4 ] && second=$((second + 1))
done
echo "frames with the sheet seen: $first in the first half, $second in the second"
[ "$first" -ge 1 ] || fail "no frame shows the right-hand sheet over the new right page"
[ "$second" -ge 1 ] || fail "no frame shows the new left page unfolding over the old one"
near "$(pixel turned $((bx + 1)) $((by + 1)))" "$(pattern_at $((bx + 1)) $((by + 1)))" 30 || fail "corner not see-through after the turn"
kill "$program"
wait_ended "$program" 5 "the program" || true

# Prints what the screenshot does not show of the book resized by dw, dh
# (nothing when all of it shows): the cover at its new right edge and
# bottom rather than the desktop, the club (red) and the "X" (dark blue) at
# their new places.
resized_book_misses() {  # shot dw dh
    local x y
    x=$((bx + 450 + $2)); y=$((by + 100))
    near "$(pixel "$1" $x $y)" "$(pattern_at $x $y)" 30 && echo "the cover's right edge at $x,$y shows the desktop"
    x=$((bx + 120)); y=$((by + 187 + $3))
    near "$(pixel "$1" $x $y)" "$(pattern_at $x $y)" 30 && echo "the cover's bottom at $x,$y shows the desktop"
    [ "$(count_colour "$1" "255,0,0" 10 16 30 $((bx + 432 + $2)) $((by + 158 + $3)))" -ge 5 ] || echo "no club at its place"
    [ "$(count_colour "$1" "0,0,192" 25 14 13 $((bx + 432 + $2)) $((by + 5)))" -ge 5 ] || echo "no \"X\" at its place"
    return 0
}

# 3. A resize step in each direction, then the "X". Each: key, new window
# size, how far the right edge and the bottom moved.
resize_step() {  # name key width height dw dh
    local name=$1 x="" y=""
    start_program "$work/test.alb"
    read -r bx by _ _ < <(window_geometry "$book")
    wait_for_spread "$name-before" "$RED" "$BLUE"
    xdotool windowfocus --sync "$book" 2>/dev/null || true
    xdotool key "$2"
    for _ in $(seq 1 50); do
        read -r _ _ w h < <(window_geometry "$book")
        [ "$w $h" = "$3 $4" ] && break
        sleep 0.1
    done
    [ "$w $h" = "$3 $4" ] || fail "$name: the book is $w x $h, not $3 x $4"
    wait_for_spread "$name" "$RED" "$BLUE" $((328 + $5 / 2))
    # The window manager may show the new size a moment before the book's
    # new outline: wait for the whole resized book, and say what is missing.
    local missing=""
    for _ in $(seq 1 100); do
        shot "$name"
        missing=$(resized_book_misses "$name" "$5" "$6")
        [ -z "$missing" ] && break
        sleep 0.05
    done
    [ -z "$missing" ] || fail "$name: $missing"
    # A click on the stroke of the "X" ends the program.
    read -r x y < <(convert "$E2E_OUT/$name.png" -crop "14x13+$((bx + 432 + $5))+$((by + 5))" -depth 8 txt:- |
        awk -F'[ ,:()]+' 'NR > 1 && $3 < 90 && $4 < 90 && $5 > 120 { print $1, $2; exit }') || true
    [ -n "$x" ] || fail "$name: no stroke of the \"X\" found"
    xdotool mousemove $((bx + 432 + $5 + x)) $((by + 5 + y)) click 1
    wait_ended "$program" 5 "$name: the program after a click on the \"X\"" || fail "$name: the program ended with status $?"
    echo "$name: the cover, the club and the \"X\" show; the \"X\" ended the program"
}
resize_step wider shift+Right 497 227 40 0
resize_step narrower shift+Left 417 227 -40 0
resize_step taller shift+Down 457 247 0 20
resize_step lower shift+Up 457 207 0 -20
echo "book e2e ($E2E_WM): ok"
