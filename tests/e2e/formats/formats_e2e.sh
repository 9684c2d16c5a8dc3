# A folder as a camera roll and a downloads folder leave it, named on the
# command line: a JPEG stored on its side with an EXIF orientation, a JPEG
# named .jpeg, a PNG, a WebP, a phone's 12-megapixel HEIC portrait turned by
# its container, an AVIF, a GIF, a BMP and a text file. The book shows every
# picture once, each upright on a page of its own, and not the text file:
# turning through the spreads with the arrow keys, each page is told by its
# colours in the page rectangle; after the fourth spread, Left does not
# turn (there is no fifth), and Right goes back to the third. Run bare and
# under openbox by support/run_e2e.sh; screenshots go to $E2E_OUT.
source "$E2E_SUPPORT/e2e.sh" || exit 1

work=$(mktemp -d)
trap 'e2e_cleanup; rm -rf "$work"' EXIT
roll="$work/Camera roll"
mkdir -p "$roll"

make() { "$MARLOWEN_BIN/e2e-format-picture" "$@" || fail "could not make $2"; }
# The two-coloured JPEG, upright: orange over green; stored on its side.
TWO_TOP="250,130,0" TWO_BOTTOM="0,150,60"
make flat "$roll/IMG_1001.jpg" 600 800 "$TWO_TOP" "$TWO_BOTTOM" 6
make flat "$roll/IMG_1002.jpeg" 640 480 "30,40,210"
make flat "$roll/Screenshot.png" 640 480 "220,30,30"
make flat "$roll/download.webp" 640 480 "128,0,128"
make photo "$roll/IMG_1003.HEIC" 3024 4032 6
make flat "$roll/sticker.avif" 640 480 "0,200,200"
convert -size 64x48 'xc:rgb(200,200,0)' "$roll/loop.gif"
convert -size 64x48 'xc:rgb(255,128,192)' "$roll/old.bmp"
printf 'not a picture\n' >"$roll/notes.txt"

# Each picture by its name here, and what its page shows.
declare -A FLAT=(["jpeg"]="30,40,210" ["png"]="220,30,30" ["webp"]="128,0,128" ["avif"]="0,200,200"
                 ["gif"]="200,200,0" ["bmp"]="255,128,192")
is_sky() { local IFS=,; read -r r g b <<<"$1"; (( b > r + 60 && b > g + 20 )); }
is_earth() { local IFS=,; read -r r g b <<<"$1"; (( r > b + 40 && g > b )); }
is_grey() { local IFS=,; read -r r g b <<<"$1"; (( r > 190 && r - g < 8 && g - r < 8 && r - b < 8 && b - r < 8 )); }

# The picture a page of a screenshot shows, told by its colours at the
# page's top, middle and bottom: a format's name, "blank" for an empty
# page, "missing" for the fallback picture of a page that has none, or
# "unknown" with the colours.
page_shows() {  # shot page-x
    local top middle bottom high low name
    high=$(pixel "$1" $(($2 + bx)) $((by + 30)))
    top=$(pixel "$1" $(($2 + bx)) $((by + 50)))
    middle=$(pixel "$1" $(($2 + bx)) $((by + 94)))
    bottom=$(pixel "$1" $(($2 + bx)) $((by + 140)))
    low=$(pixel "$1" $(($2 + bx)) $((by + 160)))
    if near "$top" "$TWO_TOP" && near "$bottom" "$TWO_BOTTOM"; then echo jpg; return; fi
    if is_sky "$high" && is_earth "$low"; then echo heic; return; fi
    for name in "${!FLAT[@]}"; do
        if near "$top" "${FLAT[$name]}" && near "$middle" "${FLAT[$name]}" && near "$bottom" "${FLAT[$name]}"; then
            echo "$name"
            return
        fi
    done
    if near "$middle" "255,255,255" && near "$top" "255,255,255"; then echo blank; return; fi
    # The fallback picture of a page without one: light grey, darker downwards.
    if is_grey "$top" && is_grey "$bottom" && ! near "$top" "255,255,255"; then echo missing; return; fi
    echo "unknown($high $top $middle $bottom $low)"
}

# The spread of a screenshot: "left right".
spread_of() { echo "$(page_shows "$1" 128) $(page_shows "$1" 328)"; }

# Takes screenshots as $1 until three in a row show a spread of two known
# pictures, each page other than the same page of "$2" (the spread before:
# a turn brings both pages anew), and sets $spread.
wait_for_new_spread() {  # shot previous
    local i now same=0 before="" previous_left previous_right left right
    read -r previous_left previous_right <<<"$2"
    for ((i = 0; i < 200; i++)); do
        shot "$1"
        now=$(spread_of "$1")
        read -r left right <<<"$now"
        if [ "$left" != "$previous_left" ] && [ "$right" != "$previous_right" ] && [[ "$now" != *unknown* ]] &&
            [ "$now" = "$before" ]; then
            same=$((same + 1))
            if [ "$same" -ge 2 ]; then
                spread=$now
                return 0
            fi
        else
            same=0
        fi
        before=$now
        sleep 0.05
    done
    fail "$1: the pages show $now after the spread of $2"
}

# Waits until the book shows the spread "$2" exactly.
wait_for_spread_of() {  # shot spread
    shows() { [ "$(spread_of "$2")" = "$1" ]; }
    wait_for_shot "$1" "the book does not show the spread of $2" shows "$2"
}

# How many pixels of the marker's red a w x h region of a screenshot holds.
marker_pixels() {  # shot w h x y
    convert "$E2E_OUT/$1.png" -crop "$2x$3+$4+$5" -depth 8 txt:- |
        awk -F'[ ,:()]+' 'NR > 1 && $3 > 180 && $4 < 70 && $5 < 70 { n++ } END { print n + 0 }'
}

# Whether the HEIC's page at x (its centre) shows its red marker in the
# upper left of the page, and none in the upper right: upright, unmirrored.
heic_upright() {  # page-x shot
    [ "$(marker_pixels "$2" 100 60 $((bx + $1 - 100)) $((by + 15)))" -gt 20 ] &&
        [ "$(marker_pixels "$2" 100 60 $((bx + $1)) $((by + 15)))" -eq 0 ]
}

# Checks the HEIC's page when the spread shows it.
check_heic() {  # spread n
    local left right
    read -r left right <<<"$1"
    if [ "$left" = heic ]; then
        wait_for_shot "formats-heic-$2" "the HEIC's page shows no red marker in its upper left alone: not upright" heic_upright 128
    elif [ "$right" = heic ]; then
        wait_for_shot "formats-heic-$2" "the HEIC's page shows no red marker in its upper left alone: not upright" heic_upright 328
    else
        return 0
    fi
    echo "formats: the HEIC's page shows sky at the top, earth at the bottom, the marker upper left"
    heic_checked=1
}

start_desktop
start_program "$roll"
read -r bx by _ _ < <(window_geometry "$book")

spreads=()
heic_checked=0
wait_for_new_spread formats-spread-1 "none none"
spreads+=("$spread")
check_heic "$spread" 1
for n in 2 3 4; do
    xdotool key Left
    wait_for_new_spread "formats-spread-$n" "$spread"
    spreads+=("$spread")
    check_heic "$spread" "$n"
done
for n in 1 2 3 4; do echo "formats: spread $n shows ${spreads[$((n - 1))]}"; done

# Every picture once, on a page of its own; no blank page among them.
seen=$(printf '%s\n' "${spreads[@]}" | tr ' ' '\n' | sort | tr '\n' ' ')
[ "$seen" = "avif bmp gif heic jpeg jpg png webp " ] ||
    fail "the spreads show \"$seen\", not each of the eight pictures once"
[ "$heic_checked" = 1 ] || fail "the HEIC's page was not looked at"

# The fourth spread is the last: Left leaves it, and Right goes back to the
# third (after a fifth spread, it would go back to the fourth).
xdotool key Left
xdotool key Right
wait_for_spread_of formats-back "${spreads[2]}"
echo "formats: Left on the fourth spread did not turn; Right showed the third again"

# Nothing was written into the folder.
[ -z "$(find "$roll" -newer "$roll/notes.txt" ! -path "$roll")" ] || fail "files appeared in the folder: $(ls -A "$roll")"
echo "formats e2e (${E2E_WM}): ok"
