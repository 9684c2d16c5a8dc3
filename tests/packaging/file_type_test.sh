# An .alb file is a "Marlowen album" to the desktop, and Marlowen is the
# application that opens it: the MIME package and the launcher are put into
# a scratch data folder and run through the same cache builders as on a
# desktop after an install.
source ./common.sh
data="$scratch/share"
mkdir -p "$data/mime/packages" "$data/applications"
cp "$PACKAGING/marlowen-album.xml" "$data/mime/packages/marlowen.xml"
cp "$PACKAGING/net.brisvane.marlowen.desktop" "$data/applications/"
export XDG_DATA_HOME="$scratch/home" XDG_DATA_DIRS="$data:/usr/share"
mkdir -p "$XDG_DATA_HOME"

out=$(update-mime-database "$data/mime" 2>&1) || fail "update-mime-database: $out"
[ -z "$out" ] || fail "update-mime-database complains: $out"
grep -qx '50:application/x-marlowen-album:\*\.alb' "$data/mime/globs2" || fail "no *.alb glob: $(cat "$data/mime/globs2")"
grep -q '<comment>Marlowen album</comment>' "$data/mime/application/x-marlowen-album.xml" || fail "no comment"
grep -qx 'application/x-marlowen-album:application-x-marlowen-album' "$data/mime/icons" || fail "no icon for the type"
# Nothing else claims the extension among the system's types.
others=$(grep -i ':\*\.alb$' /usr/share/mime/globs2 || true)
[ -z "$others" ] || fail "*.alb is also claimed by: $others"

update-desktop-database "$data/applications"
grep -qx 'application/x-marlowen-album=net.brisvane.marlowen.desktop;' "$data/applications/mimeinfo.cache" \
    || fail "the launcher is not registered for albums: $(cat "$data/applications/mimeinfo.cache")"

# What a GIO file manager decides on a double click: the type by the file's
# name (whatever its case), then the application for the type. The launcher
# shows only where its program is found on PATH (TryExec). gio comes with
# the test tools (scripts/deps.sh).
command -v gio >/dev/null || fail "gio is not installed: run scripts/deps.sh with the test group"
hidden=$(PATH=/nonexistent /usr/bin/gio mime application/x-marlowen-album 2>&1 || true)
[[ "$hidden" == *"No default"* ]] || fail "the launcher shows although marlowen is not on PATH: $hidden"
export PATH="$MARLOWEN_BIN:$PATH"
for name in Holiday.alb HOLIDAY.ALB "two words.alb"; do
    printf '\0\0' > "$scratch/$name"
    type=$(gio info -a standard::content-type "$scratch/$name" | sed -n 's/.*standard::content-type: //p')
    [ "$type" = "application/x-marlowen-album" ] || fail "$name is seen as '$type'"
done
chosen=$(gio mime application/x-marlowen-album)
[[ "$chosen" == *"Default application for"*": net.brisvane.marlowen.desktop"* ]] || fail "no application for albums: $chosen"

# Folders: a file manager's "Open With" offers Marlowen, and the folder
# handler the desktop chose (here in the user's mimeapps.list, as desktops
# keep it) stays the default.
cat >"$data/applications/org.example.Files.desktop" <<'ENTRY'
[Desktop Entry]
Type=Application
Name=Files
Exec=marlowen %U
MimeType=inode/directory;
ENTRY
update-desktop-database "$data/applications"
grep -q '^inode/directory=.*net.brisvane.marlowen.desktop;' "$data/applications/mimeinfo.cache" ||
    fail "the launcher is not registered for folders: $(cat "$data/applications/mimeinfo.cache")"
export XDG_CONFIG_HOME="$scratch/config"
mkdir -p "$XDG_CONFIG_HOME"
printf '[Default Applications]\ninode/directory=org.example.Files.desktop;\n' >"$XDG_CONFIG_HOME/mimeapps.list"
folders=$(gio mime inode/directory)
[[ "$folders" == *"Default application for"*": org.example.Files.desktop"* ]] ||
    fail "the desktop's folder handler is no longer the default: $folders"
[[ "$(sed -n '/Recommended applications:/,$p' <<<"$folders")" == *"net.brisvane.marlowen.desktop"* ]] ||
    fail "folders do not offer Marlowen: $folders"

# Pictures: a file manager's "Open With" offers Marlowen for the pictures
# people have, found by their names as a file manager finds them, and the
# image viewer the desktop chose stays their default.
cat >"$data/applications/org.example.Viewer.desktop" <<'ENTRY'
[Desktop Entry]
Type=Application
Name=Viewer
Exec=marlowen %U
MimeType=image/jpeg;image/png;image/webp;image/heif;image/avif;image/gif;image/bmp;
ENTRY
update-desktop-database "$data/applications"
printf 'image/%s=org.example.Viewer.desktop;\n' jpeg png webp heif avif gif bmp |
    sed '1i [Default Applications]' >"$XDG_CONFIG_HOME/mimeapps.list"
printf 'inode/directory=org.example.Files.desktop;\n' >>"$XDG_CONFIG_HOME/mimeapps.list"
mkdir -p "$scratch/Camera"
# The first bytes of each format, so that a look at the contents agrees.
jpeg='\xff\xd8\xff\xe0\x00\x10JFIF\x00'
for picture in "IMG_2041.jpg:$jpeg" "IMG_2042.JPEG:$jpeg" "scan.jpe:$jpeg" "old.jfif:$jpeg" \
    'Screenshot.png:\x89PNG\r\n\x1a\n' 'download.webp:RIFF\x10\x00\x00\x00WEBPVP8 ' \
    'IMG_2043.heic:\x00\x00\x00\x18ftypheic' 'IMG_2044.HEIF:\x00\x00\x00\x18ftypmif1' \
    'photo.avif:\x00\x00\x00\x1cftypavif' 'anim.gif:GIF89a' 'old.bmp:BM'; do
    name=${picture%%:*}
    printf "${picture#*:}" >"$scratch/Camera/$name"
    type=$(gio info -a standard::content-type "$scratch/Camera/$name" | sed -n 's/.*standard::content-type: //p')
    [[ ";$(desktop_key "$PACKAGING/net.brisvane.marlowen.desktop" MimeType)" == *";$type;"* ]] ||
        fail "$name is seen as '$type', which the launcher does not name"
    offered=$(gio mime "$type")
    [[ "$offered" == *"Default application for"*": org.example.Viewer.desktop"* ]] ||
        fail "the desktop's viewer is no longer the default for $type: $offered"
    [[ "$(sed -n '/Recommended applications:/,$p' <<<"$offered")" == *"net.brisvane.marlowen.desktop"* ]] ||
        fail "$type does not offer Marlowen: $offered"
done
echo "file type: ok"
