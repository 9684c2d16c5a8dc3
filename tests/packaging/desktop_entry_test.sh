# The launcher passes the freedesktop.org checks, starts the program with the
# chosen file, and names the album type that the MIME package declares.
source ./common.sh
entry="$PACKAGING/net.brisvane.marlowen.desktop"

out=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate has remarks: $out"

[ "$(desktop_key "$entry" Exec)" = "marlowen %f" ] || fail "Exec is '$(desktop_key "$entry" Exec)'"
[ "$(desktop_key "$entry" Type)" = "Application" ] || fail "not an application"
[ "$(desktop_key "$entry" Terminal)" = "false" ] || fail "asks for a terminal"

# The album type it opens is the one the MIME package declares; folders
# open as books too, and pictures as the books of their folders.
declared=$(sed -n 's/.*<mime-type type="\([^"]*\)".*/\1/p' "$PACKAGING/marlowen-album.xml")
pictures="image/jpeg;image/png;image/webp;image/heif;image/heic;image/avif;image/gif;image/bmp;"
[ "$(desktop_key "$entry" MimeType)" = "$declared;inode/directory;$pictures" ] ||
    fail "MimeType '$(desktop_key "$entry" MimeType)', declared '$declared', folders and pictures"

# The package test checks that the icon of this name is installed.
[ "$(desktop_key "$entry" Icon)" = "marlowen" ] || fail "Icon is '$(desktop_key "$entry" Icon)'"

# A photo viewer in the menus: the Graphics section, as a viewer of photographs.
categories=$(desktop_key "$entry" Categories)
for c in Graphics Photography Viewer; do
    [[ ";$categories" == *";$c;"* ]] || fail "category $c missing from '$categories'"
done
echo "desktop entry: ok"
