# A large animated GIF (800 x 480, 24 full frames over a dithered gradient,
# each with a block of its own colour in the middle) opens in the viewer and
# plays: the block shows the frames' colours in turn and the gradient around
# it stays whole. Run bare and under openbox by support/run_e2e.sh.
source "$E2E_SUPPORT/e2e.sh" || exit 1

work=$(mktemp -d)
trap 'e2e_cleanup; rm -rf "$work"' EXIT

colours=("rgb(220,30,30)" "rgb(30,190,40)" "rgb(40,60,220)" "rgb(230,210,20)" "rgb(200,40,200)" "rgb(20,200,210)")
frames=()
for i in $(seq 0 23); do
    convert -size 800x480 gradient:'rgb(250,250,250)'-'rgb(10,10,10)' \
        -fill "${colours[i % 6]}" -draw "rectangle 300,140 500,340" "$work/f$i.gif"
    frames+=("$work/f$i.gif")
done
convert -delay 10 "${frames[@]}" -loop 0 "$work/anim.gif"
convert -size 120x90 xc:'rgb(230,220,30)' "$work/still.bmp"
"$MARLOWEN_BIN/marlowen-tool" create "$work/anim.alb" "$work/still.bmp" "$work/anim.gif" 2>/dev/null

start_desktop
start_program "$work/anim.alb"
read -r bx by _ _ < <(window_geometry "$book")
wait_for_pixel spread $((bx + 128)) $((by + 94)) "230,220,30"

find_viewer() {  # width height
    local id g
    for _ in $(seq 1 100); do
        for id in $(xdotool search --onlyvisible --class marlowen 2>/dev/null); do
            g=$(window_geometry "$id" 2>/dev/null) || continue
            [ "${g#* * }" = "$1 $2" ] && { echo "$id"; return 0; }
        done
        sleep 0.1
    done
    return 1
}
frame_colour() {  # "r,g,b" -> the index of the frame colour it is, or "other"
    local k=0 c
    for c in "220,30,30" "30,190,40" "40,60,220" "230,210,20" "200,40,200" "20,200,210"; do
        near "$1" "$c" 900 && { echo "$k"; return; }
        k=$((k + 1))
    done
    echo "other($1)"
}

xdotool mousemove $((bx + 328)) $((by + 94)) click 1
viewer=$(find_viewer 800 480) || { shot no-viewer; fail "no viewer of 800 x 480 after the click"; }
read -r vx vy _ _ < <(window_geometry "$viewer")

# It plays: the block in the middle takes several of the frames' colours,
# and the gradient stays a gradient: light at the top, dark at the bottom.
seen=""
for i in $(seq 1 30); do
    shot "anim-$i"
    f=$(frame_colour "$(pixel "anim-$i" $((vx + 400)) $((vy + 240)))")
    case "$f" in other*) fail "the block shows $f";; esac
    case " $seen " in *" $f "*) ;; *) seen="$seen $f";; esac
    top=$(pixel "anim-$i" $((vx + 100)) $((vy + 20)))
    bottom=$(pixel "anim-$i" $((vx + 100)) $((vy + 460)))
    near "$top" "240,240,240" 1200 || fail "the gradient's top shows $top"
    near "$bottom" "20,20,20" 1200 || fail "the gradient's bottom shows $bottom"
    [ "$(wc -w <<<"$seen")" -ge 4 ] && break
    # A screenshot and its three pixel reads take about as long as a few
    # frames; an uneven pause keeps the samples from falling in step with
    # the animation's own period and seeing the same frames again and again.
    sleep "0.$(( (i * 7) % 10 ))5"
done
echo "frame colours seen:$seen"
[ "$(wc -w <<<"$seen")" -ge 4 ] || fail "only$seen in thirty screenshots"

# Esc closes it.
viewer_open() {
    local id
    for id in $(xdotool search --onlyvisible --class marlowen 2>/dev/null); do
        [ "$(window_geometry "$id" 2>/dev/null | cut -d' ' -f3-)" = "800 480" ] && return 0
    done
    return 1
}
xdotool mousemove $((vx + 100)) $((vy + 100)) click 1
eventually 2 has_focus "$viewer" || fail "a click on the viewer did not give it the keyboard"
xdotool key Escape
viewer_closed() { ! viewer_open; }
eventually 5 viewer_closed || fail "the viewer is still there after Esc"
echo "animation e2e: ok"
