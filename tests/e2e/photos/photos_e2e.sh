# Phone photographs (24 megapixels, one landscape, one portrait stored on its
# side with an EXIF orientation) in the book and the viewer: both pages show
# their photo upright; a click on a page opens a viewer inside the screen
# with the photo's shape, upright. After a turn, the pages of the new spread
# open their own photos (the viewer's pictures prepared for the last spread
# are gone). Run bare and under openbox by support/run_e2e.sh.
source "$E2E_SUPPORT/e2e.sh" || exit 1

work=$(mktemp -d)
trap 'e2e_cleanup; rm -rf "$work"' EXIT

"$MARLOWEN_BIN/e2e-photo" "$work/landscape.jpg" 6000 4000 1 || fail "could not make the landscape photo"
"$MARLOWEN_BIN/e2e-photo" "$work/portrait.jpg" 4000 6000 6 || fail "could not make the portrait photo"
cp "$work/portrait.jpg" "$work/portrait2.jpg" && cp "$work/landscape.jpg" "$work/landscape2.jpg" ||
    fail "could not copy the photos"
"$MARLOWEN_BIN/marlowen-tool" create "$work/photos.alb" "$work/landscape.jpg" "$work/portrait.jpg" \
    "$work/portrait2.jpg" "$work/landscape2.jpg" 2>/dev/null

start_desktop
start_program "$work/photos.alb"
read -r sw sh < <(xdotool getdisplaygeometry)

# Sky is blue at the top of an upright photo, earth brown at its bottom.
is_sky() { local IFS=,; read -r r g b <<<"$1"; (( b > r + 60 && b > g + 20 )); }
is_earth() { local IFS=,; read -r r g b <<<"$1"; (( r > b + 40 && g > b )); }
is_marker() { near "$1" "220,30,30" 2500; }

# The pages, once drawn: entry 0 (landscape) left, entry 1 (portrait) right.
read -r bx by bw bh < <(window_geometry "$book")
for _ in $(seq 1 100); do
    shot book
    is_sky "$(pixel book $((bx + 128)) $((by + 30)))" && is_sky "$(pixel book $((bx + 328)) $((by + 30)))" && break
    sleep 0.1
done
for page in 128 328; do
    top=$(pixel book $((bx + page)) $((by + 30))); bottom=$(pixel book $((bx + page)) $((by + 160)))
    is_sky "$top" || fail "page at +$page shows $top at its top, not sky: the photo is not upright"
    is_earth "$bottom" || fail "page at +$page shows $bottom at its bottom, not earth"
done

# The viewer, once it shows: the visible program window that is neither the
# book nor the viewer it replaced.
viewer=""
find_viewer() {
    local id
    for _ in $(seq 1 100); do
        for id in $(xdotool search --onlyvisible --class marlowen 2>/dev/null); do
            [ "$id" = "$book" ] || [ "$id" = "$viewer" ] && continue
            g=$(window_geometry "$id" 2>/dev/null) || continue
            read -r _ _ w h <<<"$g"
            [ "$w" -gt 100 ] && [ "$h" -gt 100 ] && [ "$w" != "$bw" ] && { echo "$id"; return 0; }
        done
        sleep 0.1
    done
    return 1
}

# Opens the page's photo and checks the viewer: inside the screen, the
# photo's shape (w:h as ew:eh), upright.
check_viewer() {  # name page-x expected-w expected-h
    xdotool mousemove $((bx + $2)) $((by + 94)) click 1
    viewer=$(find_viewer) || fail "$1: no viewer after the click"
    sized() { read -r _ _ vw vh < <(window_geometry "$viewer") && [ "$vw $vh" = "$3 $4" ]; }
    eventually 5 sized "$@" || true
    read -r vx vy vw vh < <(window_geometry "$viewer")
    echo "$1: viewer $vw x $vh at $vx,$vy on a $sw x $sh screen"
    [ "$vx" -ge 0 ] && [ "$vy" -ge 0 ] && [ $((vx + vw)) -le "$sw" ] && [ $((vy + vh)) -le "$sh" ] ||
        fail "$1: viewer $vw x $vh at $vx,$vy is not inside the $sw x $sh screen"
    [ "$vw" -eq "$3" ] && [ "$vh" -eq "$4" ] || fail "$1: viewer is $vw x $vh, expected $3 x $4"
    drawn() { shot "$1"; is_marker "$(pixel "$1" $((vx + 4)) $((vy + 4)))"; }
    eventually 5 drawn "$1" || true
    is_marker "$(pixel "$1" $((vx + 4)) $((vy + 4)))" || fail "$1: top-left shows $(pixel "$1" $((vx + 4)) $((vy + 4))), not the marker"
    is_sky "$(pixel "$1" $((vx + vw / 2)) $((vy + vh / 10)))" || fail "$1: no sky at the top"
    is_earth "$(pixel "$1" $((vx + vw / 2)) $((vy + vh * 9 / 10)))" || fail "$1: no earth at the bottom"
}
# 1024 x 768 screen: 4000 x 6000 fits as 512 x 768, 6000 x 4000 as 1024 x 683.
check_viewer portrait-viewer 328 $((sh * 2 / 3)) "$sh"
# The book kept the keyboard: Esc there closes the viewer, which covers the
# left page.
xdotool key Escape
viewer_closed() { ! xdotool search --onlyvisible --class marlowen 2>/dev/null | grep -qx "$viewer"; }
eventually 5 viewer_closed || fail "Esc in the book left the viewer open"
check_viewer landscape-viewer 128 "$sw" $(((sw * 2 + 1) / 3))

# The next spread: the portrait on the left page, the landscape on the
# right. A click waits in the queue until the turn is over.
xdotool key Escape
eventually 5 viewer_closed || fail "Esc in the book left the viewer open"
xdotool key Left
check_viewer turned-landscape-viewer 328 "$sw" $(((sw * 2 + 1) / 3))
xdotool key Escape
eventually 5 viewer_closed || fail "Esc in the book left the viewer open"
check_viewer turned-portrait-viewer 128 $((sh * 2 / 3)) "$sh"
echo "photos e2e (${E2E_WM:-bare}): ok"
