# Shared helpers of the end-to-end scripts; source it. Needs MARLOWEN_BIN
# and E2E_OUT from the test registration, and a display (run_e2e.sh gives
# one, bare or under a window manager, and says which in E2E_WM).

set -euo pipefail
[ -n "${DISPLAY:-}" ] || { echo "FAIL: no X server (run through support/run_e2e.sh)" >&2; exit 1; }
E2E_WM=${E2E_WM:-bare}
mkdir -p "$E2E_OUT" "$XDG_CONFIG_HOME"
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
# The program reads and writes the desktop's thumbnails: every run starts
# with none, kept beside its screenshots, never in the user's cache.
export XDG_CACHE_HOME="$E2E_OUT/cache"
rm -rf "$XDG_CACHE_HOME"
# Unsaved albums are kept in the state folder: beside the shots too.
export XDG_STATE_HOME="$E2E_OUT/state"
rm -rf "$XDG_STATE_HOME"
chmod 700 "$XDG_RUNTIME_DIR"
E2E_PIDS=()

e2e_cleanup() {
    for pid in "${E2E_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
}
trap e2e_cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# Starts the checkerboard desktop; clicks it receives go to $E2E_OUT/clicks.
start_desktop() {
    : > "$E2E_OUT/clicks"
    "$MARLOWEN_BIN/e2e-desktop" "$E2E_OUT/clicks" & E2E_PIDS+=($!)
    wait_for_window '^e2e-desktop$' >/dev/null
}

# Writes an album of COUNT solid-coloured pictures (64 x 48 BMP files beside
# it); entry i's colour is COLOURS[i]: far apart from each other, from the
# key colour and from the binding strips.
colour_album() {  # album count
    local all=("255,0,0" "0,0,255" "0,160,0" "255,128,0" "128,0,128" "0,200,200" "200,200,0"
               "128,64,0" "255,128,192" "0,0,96" "96,96,96" "0,96,48" "192,160,255" "255,255,255")
    local dir i files=()
    dir=$(dirname "$1")
    COLOURS=("${all[@]:0:$2}")
    for i in "${!COLOURS[@]}"; do
        convert -size 64x48 "xc:rgb(${COLOURS[$i]})" "$dir/p$i.bmp"
        files+=("$dir/p$i.bmp")
    done
    "$MARLOWEN_BIN/marlowen-tool" create "$1" "${files[@]}" 2>/dev/null
}

# The pattern colour of the desktop at a screen point, as "r,g,b".
pattern_at() {
    if (( ($1 / 16 + $2 / 16) % 2 == 0 )); then echo "40,160,60"; else echo "230,200,40"; fi
}

# Waits for a window whose name matches and prints its id.
wait_for_window() {
    local id=""
    for _ in $(seq 1 100); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    fail "no window named $1"
}

# Waits for the book window (the splash closes first, after 5 s) and
# prints its id. The book is the visible "Marlowen" window of the book's size.
wait_for_book() {
    local id w
    for _ in $(seq 1 200); do
        for id in $(xdotool search --onlyvisible --name '^Marlowen$' 2>/dev/null || true); do
            # A window may close between the search and this look (the splash).
            w=$(xdotool getwindowgeometry --shell "$id" 2>/dev/null | sed -n 's/^WIDTH=//p' || true)
            [ "$w" = "${1:-457}" ] && { echo "$id"; return 0; }
        done
        sleep 0.1
    done
    fail "the book window did not appear"
}

# Prints "x y w h" of a window, its place on the screen. (xdotool counts a
# window manager's frame twice in the place of a framed window.)
window_geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
        /^ *Width:/ { w = $2 } /^ *Height:/ { h = $2 } END { if (x == "") exit 1; print x, y, w, h }'
}

# Prints "x y" of a window's outer frame: where the program placed it. A
# window manager's frame around the window is taken off (none when bare or
# for a borderless window).
frame_position() {
    local x y w h left=0 top=0 extents
    read -r x y w h < <(window_geometry "$1")
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' || true)
    if [ -n "$extents" ]; then
        IFS=', ' read -r left _ top _ <<<"$extents"
    fi
    echo "$((x - left)) $((y - top))"
}

source "$(dirname "${BASH_SOURCE[0]}")/wait.sh"

# The splash lies centred on the 1024 x 768 screen: 605 x 473 at (210, 148),
# its white panel at (16, 16) inside, "Close" at (8, 408) in the panel.
SPLASH_X=210
SPLASH_Y=148

# Waits until the splash shows its white panel (two points of it where
# nothing is drawn on the panel).
wait_for_splash() {
    local i
    for ((i = 0; i < 150; i++)); do
        import -window root "$E2E_OUT/.splash.png" 2>/dev/null &&
            [ "$(convert "$E2E_OUT/.splash.png" -format "%[hex:p{$((SPLASH_X + 316)),$((SPLASH_Y + 316))}] %[hex:p{$((SPLASH_X + 200)),$((SPLASH_Y + 300))}]" info: 2>/dev/null)" = "FFFFFF FFFFFF" ] &&
            return 0
        sleep 0.05
    done
    fail "the splash did not show within 10 s"
}

# The book keeps its size, place, "Aspect Rate", roll step and each
# album's spread in the settings between runs. Every start of a scenario is
# a first one, as the scenario expects, unless it asks for what the run
# before left with E2E_KEEP_BOOK=1; other settings stay.
forget_book() {
    local conf="$XDG_CONFIG_HOME/Brisvane/Brisvane.conf"
    [ -f "$conf" ] || return 0
    awk '/^\[/ { section = $0 }
         section == "[Spreads]" { next }
         section == "[Book]" && /^(WiderSteps|TallerSteps|Left|Top|AspectRate|RollStep)=/ { next }
         { print }' "$conf" >"$conf.new" && mv "$conf.new" "$conf"
}

# Starts the program with the given arguments (its pid in $program),
# closes the splash with "Close" as soon as it shows, and waits for the
# book (its window id in $book).
start_program() {
    [ "${E2E_KEEP_BOOK:-0}" = 1 ] || forget_book
    "${E2E_PROGRAM:-$MARLOWEN_BIN/marlowen}" "$@" & program=$!
    E2E_PIDS+=($program)
    wait_for_splash
    xdotool mousemove $((SPLASH_X + 16 + 8 + 36)) $((SPLASH_Y + 16 + 408 + 12)) click 1
    book=$(wait_for_book "${E2E_BOOK_WIDTH:-}")
}

# Starts the desktop and the program on an album of COUNT colours
# (colour_album) in a scratch folder that goes with the script, and waits
# for its first spread. Sets work (the folder), book, and bx, by: the
# book's place on the screen.
start_colour_book() {  # count
    work=$(mktemp -d)
    trap 'e2e_cleanup; rm -rf "$work"' EXIT
    colour_album "$work/test.alb" "$1"
    start_desktop
    start_program "$work/test.alb"
    read -r bx by _ _ < <(window_geometry "$book")
    wait_for_spread start "${COLOURS[0]}" "${COLOURS[1]}"
}

# Waits until the left and right pages show the given colours ("r,g,b", at
# their centres) and leaves that screenshot as $1.
wait_for_spread() {  # shot left right [book width]
    local i bx by
    read -r bx by _ _ < <(window_geometry "$book")
    for ((i = 0; i < 100; i++)); do
        shot "$1"
        near "$(pixel "$1" $((bx + 128)) $((by + 94)))" "$2" && near "$(pixel "$1" $((bx + ${4:-328})) $((by + 94)))" "$3" &&
            return 0
        sleep 0.05
    done
    fail "the pages show $(pixel "$1" $((bx + 128)) $((by + 94))) and $(pixel "$1" $((bx + ${4:-328})) $((by + 94))), not $2 and $3"
}

# Takes screenshots as $1 until the command, given the screenshot's name
# after its own arguments, holds; fails saying what did not show.
wait_for_shot() {  # shot what command...
    local name=$1 what=$2 i
    shift 2
    for ((i = 0; i < 100; i++)); do
        shot "$name"
        "$@" "$name" && return 0
        sleep 0.05
    done
    fail "$what"
}

# Waits until a screen point shows a colour and leaves that screenshot as $1.
wait_for_pixel() {  # shot x y colour
    local i
    for ((i = 0; i < 100; i++)); do
        shot "$1"
        near "$(pixel "$1" "$2" "$3")" "$4" && return 0
        sleep 0.05
    done
    fail "$2,$3 shows $(pixel "$1" "$2" "$3"), not $4"
}

# Finds the panel of the setups window at sx, sy under its menu, from a
# screenshot (setups_opened): the panel's rounded grey frame runs 3 pixels
# inside it. Sets py, the panel's top; fails (status 1) until it shows.
grey_frame() {
    shot setups_opened
    py=""
    for y in $(seq "$sy" $((sy + 40))); do
        if near "$(pixel setups_opened $((sx + 200)) "$y")" "192,192,192" 12; then py=$((y - 3)); return 0; fi
    done
    return 1
}

# Whether a window is where and as large as given ("x y w h").
window_is() { [ "$(window_geometry "$1" 2>/dev/null)" = "$2" ]; }
has_focus() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }

# Waits up to 5 s for a line in the desktop's click log.
wait_for_click() {  # x y
    local i
    for ((i = 0; i < 100; i++)); do
        grep -qx "click $1 $2" "$E2E_OUT/clicks" && return 0
        sleep 0.05
    done
    return 1
}

# How many pixels of a screenshot (or of a w x h region at x, y of it) are
# the colour "r,g,b", give or take a fuzz in percent.
count_colour() {  # shot colour fuzz [w h x y]
    local crop=()
    [ $# -ge 7 ] && crop=(-crop "$4x$5+$6+$7" +repage)
    # Everything else becomes magenta and then black, the colour white.
    convert "$E2E_OUT/$1.png" "${crop[@]}" -alpha off -fuzz "$3%" -fill "rgb(255,0,255)" +opaque "rgb($2)" \
        -fill white -opaque "rgb($2)" -fuzz 0 -fill black -opaque "rgb(255,0,255)" -colorspace gray \
        -format '%[fx:round(mean*w*h)]' info:
}

shot() { import -window root "$E2E_OUT/$1.png"; }

# The colour of a pixel of a screenshot as "r,g,b".
pixel() {
    convert "$E2E_OUT/$1.png" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:
}

# Whether two "r,g,b" colours are within a small distance of each other.
near() {
    local IFS=,
    read -r r1 g1 b1 <<<"$1"; read -r r2 g2 b2 <<<"$2"
    (( (r1-r2)*(r1-r2) + (g1-g2)*(g1-g2) + (b1-b2)*(b1-b2) <= ${3:-300} ))
}

# Mean absolute difference (0..1) of a region in two screenshots.
region_diff() {  # shotA shotB w h x y
    convert "$E2E_OUT/$1.png" -crop "$3x$4+$5+$6" +repage "$E2E_OUT/.a.png"
    convert "$E2E_OUT/$2.png" -crop "$3x$4+$5+$6" +repage "$E2E_OUT/.b.png"
    compare -metric MAE "$E2E_OUT/.a.png" "$E2E_OUT/.b.png" null: 2>&1 | sed -E 's/.*\((.*)\)/\1/' || true
}
