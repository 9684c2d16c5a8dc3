# Shared helpers of the end-to-end scripts; source it. Needs MARLOWEN_BIN
# and E2E_OUT from the test registration, and a display (xvfb-run).

set -euo pipefail
mkdir -p "$E2E_OUT" "$XDG_CONFIG_HOME"
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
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

# Prints "x y w h" of a window.
window_geometry() {
    eval "$(xdotool getwindowgeometry --shell "$1")"
    echo "$X $Y $WIDTH $HEIGHT"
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
