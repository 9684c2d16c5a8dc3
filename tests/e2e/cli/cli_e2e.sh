# A picture named on the command line, as a file manager's "Open With" or a
# terminal names it, on a real X server, bare or under a window manager
# (run_e2e.sh):
#  1. a 12-megapixel phone photograph (.jpeg, turned by its EXIF
#     orientation) opens the book of its folder at its spread: the
#     pictures of the scanner's types first (BMP, then JPG), then the other
#     formats by name; Right turns back through the folder;
#  2. a BMP of the folder, second in the book, shows on the left page of
#     its spread with the JPG after it;
#  3. a picture cut short is told on standard error in one line, and the
#     book opens without an album: blank pages.
# Pictures of distinct flat colours tell the pages apart. Screenshots go to
# $E2E_OUT.
source "$E2E_SUPPORT/e2e.sh" || exit 1

work=$(mktemp -d)
trap 'e2e_cleanup; rm -rf "$work"' EXIT
camera="$work/Camera"
mkdir -p "$camera/Edited"
# In the book's order: a.bmp b.bmp c.jpg, then d.jpeg e.JPE f.jfif IMG_2041.jpeg.
red=220,30,30 blue=30,40,210 green=20,170,40 orange=240,140,20 purple=130,30,150 cyan=20,190,190
yellow=230,210,30
convert -size 64x48 "xc:rgb($blue)" "$camera/b.bmp"
convert -size 64x48 "xc:rgb($red)" "$camera/a.bmp"
convert -size 64x48 "xc:rgb($green)" -quality 95 "$camera/c.jpg"
convert -size 64x48 "xc:rgb($orange)" -quality 95 "jpeg:$camera/d.jpeg"
convert -size 64x48 "xc:rgb($purple)" -quality 95 "jpeg:$camera/e.JPE"
convert -size 64x48 "xc:rgb($cyan)" -quality 95 "jpeg:$camera/f.jfif"
# A phone's portrait: stored 4032 x 3024 with the sky (yellow) above the
# ground (brown), upright by its orientation (turned a quarter clockwise),
# so that upright the ground is on the left and the sky on the right.
brown=90,50,20
convert -size 4032x1512 "xc:rgb($yellow)" -size 4032x1512 "xc:rgb($brown)" -append -quality 92 "jpeg:$work/stored.jpg"
# The orientation as a camera writes it: an Exif segment right after the
# start of the picture, its one tag 0112 (orientation) saying 6.
{
    head -c 2 "$work/stored.jpg"
    printf '\xff\xe1\x00\x22Exif\x00\x00MM\x00\x2a\x00\x00\x00\x08\x00\x01'
    printf '\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00\x00\x00\x00\x00'
    tail -c +3 "$work/stored.jpg"
} >"$camera/IMG_2041.jpeg"
[ "$(identify -format '%[orientation] %wx%h' "$camera/IMG_2041.jpeg")" = "RightTop 4032x3024" ] ||
    fail "the photograph does not say it is turned: $(identify -format '%[orientation] %wx%h' "$camera/IMG_2041.jpeg")"
# Not in the book: a subfolder's picture, and a note.
convert -size 64x48 'xc:rgb(0,0,0)' "$camera/Edited/0.bmp"
printf 'not a picture' >"$camera/notes.txt"
printf '\xff\xd8\xff\xe0 cut short' >"$work/cut.jpg"

settings="$XDG_CONFIG_HOME/Brisvane/Brisvane.conf"
mkdir -p "$(dirname "$settings")"
printf '[Album]\nLast=%s\n' "$work/remembered.alb" >"$settings"

end_program() {
    kill "$program"
    wait "$program" 2>/dev/null || true
}

start_desktop

# 1. The photograph: the last of seven, upright on the right page, with
# f.jfif on the left.
start_program "$camera/IMG_2041.jpeg" 2>"$work/stderr1"
read -r bx by _ _ < <(window_geometry "$book")
photo_spread() {
    near "$(pixel "$1" $((bx + 128)) $((by + 94)))" "$cyan" &&
        near "$(pixel "$1" $((bx + 278)) $((by + 94)))" "$brown" &&
        near "$(pixel "$1" $((bx + 378)) $((by + 94)))" "$yellow"
}
wait_for_shot photo-spread "the pages do not show f.jfif and the upright photograph" photo_spread
echo "cli: IMG_2041.jpeg opens upright on the right page, f.jfif on the left"
xdotool key Right
wait_for_spread photo-turned-back "$orange" "$purple"
echo "cli: Right turns back to d.jpeg and e.JPE"
! grep -q '^marlowen: ' "$work/stderr1" || fail "a line on standard error: $(cat "$work/stderr1")"
end_program

# 2. The second BMP: on the left page, the JPG on the right.
start_program "$camera/b.bmp"
wait_for_spread bmp-spread "$blue" "$green"
echo "cli: b.bmp opens on the left page, c.jpg on the right"
end_program

# 3. A picture cut short: one line, and blank pages.
start_program "$work/cut.jpg" 2>"$work/stderr3"
wait_for_spread cut-blank "255,255,255" "255,255,255"
told=$(grep '^marlowen: ' "$work/stderr3" || true)
[ "$told" = "marlowen: $work/cut.jpg: not a complete picture: the file ends before its picture does" ] ||
    fail "standard error said: $(cat "$work/stderr3")"
echo "cli: a picture cut short is told in one line, and the book is blank"
end_program
echo "cli e2e (${E2E_WM}): ok"
