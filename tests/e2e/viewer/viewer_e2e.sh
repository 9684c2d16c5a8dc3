# The viewer on a real X server: a click on a page with an animated GIF opens
# it left of the book and plays its frames; the viewer is dragged, resized at
# its edge and closed with Esc; a click on the other page opens a still image.
source "$E2E_SUPPORT/e2e.sh" || exit 1

work=$(mktemp -d)
trap 'e2e_cleanup; rm -rf "$work"' EXIT
# Entry 0 (left page): a still image, yellow left half and magenta right half.
# Entry 1 (right page): 160 x 120, three solid frames of 0.4 s.
convert -size 60x90 xc:'rgb(230,220,30)' -size 60x90 xc:'rgb(200,30,200)' +append "$work/still.bmp"
convert -delay 40 -size 160x120 xc:'rgb(224,16,16)' xc:'rgb(16,192,32)' xc:'rgb(32,48,208)' -loop 0 "$work/anim.gif"
"$MARLOWEN_BIN/marlowen-tool" create "$work/test.alb" "$work/still.bmp" "$work/anim.gif" 2>/dev/null

start_desktop
start_program "$work/test.alb"
read -r bx by bw bh < <(window_geometry "$book")
wait_for_pixel spread $((bx + 78)) $((by + 94)) "230,220,30"
wait_for_pixel spread $((bx + 328)) $((by + 94)) "224,16,16"

# The viewer, once it shows: the id of the visible window of that size.
find_viewer() {  # width height
    local id g
    for _ in $(seq 1 50); do
        for id in $(xdotool search --onlyvisible --class marlowen 2>/dev/null); do
            g=$(window_geometry "$id")
            [ "${g#* * }" = "$1 $2" ] && { echo "$id"; return 0; }
        done
        sleep 0.1
    done
    return 1
}
viewer_gone() {  # width height
    local id g
    for id in $(xdotool search --onlyvisible --class marlowen 2>/dev/null); do
        g=$(window_geometry "$id")
        [ "${g#* * }" = "$1 $2" ] && return 1
    done
    return 0
}
# Presses the left button at one point, moves to another in two steps,
# releases. The pauses stand for a hand's pace: the viewer sees the pointer
# move between the steps, not press, moves and release all at once.
drag() {  # x0 y0 x1 y1
    xdotool mousemove "$1" "$2" mousedown 1
    xdotool mousemove $((($1 + $3) / 2)) $((($2 + $4) / 2))
    sleep 0.2
    xdotool mousemove "$3" "$4"
    sleep 0.2
    xdotool mouseup 1
}
frame_name() {  # "r,g,b" -> red, green, blue or other
    if near "$1" "224,16,16" 600; then echo red
    elif near "$1" "16,192,32" 600; then echo green
    elif near "$1" "32,48,208" 600; then echo blue
    else echo "other($1)"; fi
}

# A click on the right page opens the GIF directly left of the book, top aligned.
xdotool mousemove $((bx + 328)) $((by + 94)) click 1
viewer=$(find_viewer 160 120) || fail "no viewer of 160 x 120 after the click"
read -r vx vy _ _ < <(window_geometry "$viewer")
[ "$vx" -eq $((bx - 160)) ] && [ "$vy" -eq "$by" ] || fail "viewer at $vx,$vy, expected $((bx - 160)),$by"
# The book keeps the keyboard.
eventually 2 has_focus "$book" || fail "the book did not get the focus back"

# It plays: screenshots show a second frame (each lasts 0.4 s) within 6 s.
seen="" i=0
started=$SECONDS
while [ $((SECONDS - started)) -lt 6 ]; do
    i=$((i + 1))
    shot "gif-$i"
    f=$(frame_name "$(pixel "gif-$i" $((vx + 80)) $((vy + 60)))")
    case "$f" in other*) fail "the viewer shows $f";; esac
    case " $seen " in *" $f "*) ;; *) seen="$seen $f";; esac
    [ "$(wc -w <<<"$seen")" -ge 2 ] && break
done
echo "frames seen:$seen in $i screenshots"
[ "$(wc -w <<<"$seen")" -ge 2 ] || fail "only one frame ($seen) in $i screenshots over 6 s"

# Dragging the viewer moves it; the grab point stays under the cursor.
drag $((vx + 80)) $((vy + 60)) $((vx + 40)) $((vy + 140))
eventually 5 window_is "$viewer" "$((vx - 40)) $((vy + 80)) 160 120" || true
read -r nx ny _ _ < <(window_geometry "$viewer")
[ "$nx" -eq $((vx - 40)) ] && [ "$ny" -eq $((vy + 80)) ] || fail "viewer dragged to $nx,$ny, expected $((vx - 40)),$((vy + 80))"
vx=$nx; vy=$ny

# Its right edge resizes it, and the picture follows.
drag $((vx + 158)) $((vy + 60)) $((vx + 240)) $((vy + 60))
eventually 5 window_is "$viewer" "$vx $vy 242 120" || true
read -r nx ny nw nh < <(window_geometry "$viewer")
[ "$nx" -eq "$vx" ] && [ "$nw" -eq 242 ] && [ "$nh" -eq 120 ] || fail "resized to $nw x $nh at $nx, expected 242 x 120 at $vx"
shot resized
f=$(frame_name "$(pixel resized $((vx + 235)) $((vy + 60)))")
case "$f" in other*) fail "the widened viewer shows $f at its right";; esac

# Esc in the viewer closes it.
xdotool mousemove $((vx + 100)) $((vy + 60)) click 1
eventually 2 has_focus "$viewer" || fail "a click on the viewer did not give it the keyboard"
xdotool key Escape
eventually 5 viewer_gone 242 120 || fail "the viewer is still there after Esc"
# The desktop below repaints itself (another program): wait for it.
wait_for_pixel closed $((vx + 100)) $((vy + 60)) "$(pattern_at $((vx + 100)) $((vy + 60)))"

# The left page opens the still image, stretched to the window.
xdotool mousemove $((bx + 128)) $((by + 94)) click 1
still=$(find_viewer 120 90) || fail "no viewer of 120 x 90 after the click on the left page"
read -r sx sy _ _ < <(window_geometry "$still")
[ "$sx" -eq $((bx - 120)) ] && [ "$sy" -eq "$by" ] || fail "still viewer at $sx,$sy, expected $((bx - 120)),$by"
wait_for_pixel still $((sx + 20)) $((sy + 45)) "230,220,30"
near "$(pixel still $((sx + 20)) $((sy + 45)))" "230,220,30" || fail "still viewer left half shows $(pixel still $((sx + 20)) $((sy + 45)))"
near "$(pixel still $((sx + 100)) $((sy + 45)))" "200,30,200" || fail "still viewer right half shows $(pixel still $((sx + 100)) $((sy + 45)))"

# Another page click replaces it: one viewer at a time.
xdotool mousemove $((bx + 328)) $((by + 94)) click 1
find_viewer 160 120 >/dev/null || fail "no GIF viewer after the second click"
eventually 5 viewer_gone 120 90 || fail "the still viewer stayed open beside the new one"
echo "viewer e2e: ok"
