# Page turns watched on the screen about once a millisecond: the new picture
# of the turned page must show only as the sheet uncovers it. A new picture
# that flashes up before the sheet covers it again (a few milliseconds, too
# short for a screenshot) fails.
#
#   book_turn_flash_e2e.sh BOOK_WATCH
source "$E2E_SUPPORT/e2e.sh" || exit 1
watch=${1:?usage: book_turn_flash_e2e.sh BOOK_WATCH}

start_colour_book 14
xdotool windowfocus --sync "$book" 2>/dev/null || true

# Points of each page (the left page lies at 28, 19 in the book, the right
# one at 228, 19, both 200 x 150), each 75 pixels down: near the spine, the
# sheet uncovers them last; near the outer edge, first.
points=($((bx + 28 + 10)) $((by + 94))  $((bx + 28 + 170)) $((by + 94))
        $((bx + 228 + 30)) $((by + 94)) $((bx + 228 + 190)) $((by + 94)))
names=("left page, outer edge" "left page, near the spine" "right page, near the spine" "right page, outer edge")

# What a point showed during a turn, one letter a change: o the page's old
# picture, n its new one, anything else left out.
sequence() {  # log column old new
    local line colour last="" out=""
    while read -r -a line; do
        colour=${line[$2]}
        [ "$colour" = "?" ] && continue
        if near "$colour" "$3" 30; then c=o; elif near "$colour" "$4" 30; then c=n; else continue; fi
        [ "$c" != "$last" ] && out+=$c && last=$c
    done <"$1"
    echo "$out"
}

turns=0
turn() {  # key right-before right-after
    local key=$1 before=$2 after=$3 log="$E2E_OUT/turn-$turns.log" j
    turns=$((turns + 1))
    "$watch" pixels 3 "${points[@]}" >"$log" & local watcher=$!
    eventually 5 test -s "$log" || fail "the watcher did not start"
    xdotool key "$key"
    wait "$watcher" || fail "the watcher failed"
    # Left page entry before - 1 to after - 1, right page before to after.
    local old=("${COLOURS[$((before - 1))]}" "${COLOURS[$((before - 1))]}" "${COLOURS[$before]}" "${COLOURS[$before]}")
    local new=("${COLOURS[$((after - 1))]}" "${COLOURS[$((after - 1))]}" "${COLOURS[$after]}" "${COLOURS[$after]}")
    # A turn lasts about 1.4 s; the watch, 3 s from before the key.
    for j in 0 1 2 3; do
        local seen
        seen=$(sequence "$log" $((j + 1)) "${old[$j]}" "${new[$j]}")
        [ "$seen" = "on" ] ||
            fail "turn $turns ($key, $before to $after), ${names[$j]}: showed \"$seen\" (o old picture, n new one); see $log"
    done
}

# Forward to the end and back to the start, at the usual roll step.
for right in 1 3 5 7 9 11; do turn Left $right $((right + 2)); done
for right in 13 11 9 7 5 3; do turn Right $right $((right - 2)); done
echo "$turns turns watched: every new picture showed only as the sheet uncovered it"
echo "book turn flash e2e ($E2E_WM): ok"
