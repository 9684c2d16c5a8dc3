# Phone photographs and the desktop's shared thumbnails: the first start
# decodes the photos and writes their thumbnails (0600 files in 0700
# folders); the next start draws its pages from them. To prove it, the
# photos' pixels are wiped between the starts with their length and date
# kept, which leaves the thumbnails valid: the pages must still show the
# photos, upright, as the first start showed them. Run bare and under
# openbox by support/run_e2e.sh.
source "$E2E_SUPPORT/e2e.sh" || exit 1

work=$(mktemp -d)
trap 'e2e_cleanup; rm -rf "$work"' EXIT
rm -rf "$XDG_CACHE_HOME/thumbnails"

"$MARLOWEN_BIN/e2e-photo" "$work/landscape.jpg" 6000 4000 1 || fail "could not make the landscape photo"
"$MARLOWEN_BIN/e2e-photo" "$work/portrait.jpg" 4000 6000 6 || fail "could not make the portrait photo"
"$MARLOWEN_BIN/marlowen-tool" create "$work/photos.alb" "$work/landscape.jpg" "$work/portrait.jpg" 2>/dev/null

# Sky is blue at the top of an upright photo, earth brown at its bottom.
is_sky() { local IFS=,; read -r r g b <<<"$1"; (( b > r + 60 && b > g + 20 )); }
is_earth() { local IFS=,; read -r r g b <<<"$1"; (( r > b + 40 && g > b )); }

# Waits until both pages show an upright photo; the screenshot is $1.
upright_pages() {  # shot
    shot "$1"
    local page
    for page in 128 328; do
        is_sky "$(pixel "$1" $((bx + page)) $((by + 30)))" && is_earth "$(pixel "$1" $((bx + page)) $((by + 160)))" ||
            return 1
    done
}

start_desktop
start_program "$work/photos.alb"
read -r bx by _ _ < <(window_geometry "$book")
eventually 10 upright_pages decoded || fail "the first start does not show both photos upright"

# The thumbnails the standard names: the MD5 of each photo's URI.
thumbnails=()
for photo in landscape portrait; do
    name=$(printf '%s' "file://$work/$photo.jpg" | md5sum | cut -d' ' -f1).png
    thumbnails+=("$XDG_CACHE_HOME/thumbnails/large/$name" "$XDG_CACHE_HOME/thumbnails/x-large/$name")
done
all_written() { local t; for t in "${thumbnails[@]}"; do [ -s "$t" ] || return 1; done; }
eventually 20 all_written || fail "the thumbnails were not written: $(ls -R "$XDG_CACHE_HOME/thumbnails" 2>&1)"
for t in "${thumbnails[@]}"; do
    [ "$(stat -c %a "$t")" = 600 ] || fail "$t has mode $(stat -c %a "$t"), not 600"
    identify "$t" >/dev/null || fail "$t is not a whole PNG"
done
for d in "$XDG_CACHE_HOME/thumbnails" "$XDG_CACHE_HOME/thumbnails/large" "$XDG_CACHE_HOME/thumbnails/x-large"; do
    [ "$(stat -c %a "$d")" = 700 ] || fail "$d has mode $(stat -c %a "$d"), not 700"
done
[ "$(identify -format %wx%h "${thumbnails[1]}")" = 512x341 ] || fail "the landscape's x-large thumbnail is $(identify -format %wx%h "${thumbnails[1]}")"
[ "$(identify -format %wx%h "${thumbnails[2]}")" = 171x256 ] || fail "the portrait's large thumbnail is $(identify -format %wx%h "${thumbnails[2]}")"
kill "$program"
wait "$program" 2>/dev/null || true

# Grey over every pixel past the headers, the end marker, length and date
# kept: decoding it now shows no sky, while its thumbnails stay valid.
for photo in landscape portrait; do
    f="$work/$photo.jpg"
    size=$(stat -c %s "$f") mtime=$(stat -c %Y "$f")
    head -c $((size - 4096 - 2)) /dev/zero | dd of="$f" bs=64K seek=4096 oflag=seek_bytes conv=notrunc status=none
    touch -d "@$mtime" "$f"
done

start_program "$work/photos.alb"
read -r bx by bw bh < <(window_geometry "$book")
eventually 10 upright_pages thumbnails || fail "the second start does not draw its pages from the thumbnails"
diff=$(region_diff decoded thumbnails "$bw" "$bh" "$bx" "$by")
echo "pages from thumbnails against decoded pages: mean difference $diff"
awk -v d="$diff" 'BEGIN { exit !(d < 0.02) }' || fail "the pages from thumbnails differ from the decoded ones by $diff"
echo "thumbnails e2e (${E2E_WM:-bare}): ok"
