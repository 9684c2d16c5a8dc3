# Builds the .deb with CPack from this build tree and checks what a user's
# machine would get: the file list, modes and links, the Qt 6 runtime
# packages as dependencies, a launcher and an album that point at the
# installed program, and no trace of the build tree. The .deb stays in
# $MARLOWEN_PACKAGES for the install end-to-end test.
source ./common.sh
rm -rf "$MARLOWEN_PACKAGES"
(cd "$MARLOWEN_BUILD" && cpack -G DEB --config CPackConfig.cmake >"$scratch/cpack.log" 2>&1) \
    || fail "cpack: $(cat "$scratch/cpack.log")"
debs=("$MARLOWEN_PACKAGES"/marlowen_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one .deb in $MARLOWEN_PACKAGES, found: ${debs[*]}"
deb=${debs[0]}
echo "built $(basename "$deb"), $(stat -c %s "$deb") bytes"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = "marlowen" ] || fail "package name $(field Package)"
[ "$(field Version)" = "1.0.0" ] || fail "version $(field Version)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "architecture $(field Architecture)"
depends=$(field Depends)
echo "Depends: $depends"
for pkg in libqt6core6 libqt6gui6 libqt6widgets6; do
    [[ ", $depends," =~ ,\ $pkg(\ \([^\)]*\))?, ]] || fail "$pkg is not a dependency"
done
[[ "$depends" != *-dev* ]] || fail "depends on a development package"

root="$scratch/root"
dpkg-deb -x "$deb" "$root"
link=$(readlink "$root/usr/bin/marlowen") || fail "usr/bin/marlowen is not a link"
prog=$(dirname "${link#../}")   # the program folder, relative to /usr
[[ "$link" == ../* ]] || fail "usr/bin/marlowen points to $link"

# The demo pictures, in the order the demo album shows them.
demo=(sunset.jpg lighthouse.jpg mountains.bmp windmill.gif garden.bmp cat.gif balloons.jpg beach.jpg)

# Every file and link of the package, and nothing else.
expected() {
    echo "usr/bin/marlowen -> ../$prog/marlowen"
    echo "usr/bin/marlowen-tool -> ../$prog/marlowen-tool"
    for f in marlowen marlowen-tool none.err \
             art/book.png art/strip_right.png art/strip_left.png art/icon.png \
             art/icon-16.png art/icon-32.png art/icon-48.png art/icon-64.png art/icon-128.png \
             art/setups_back.png art/logo.png art/illustration.png art/about.png art/cursor.png \
             Demo/Demo.alb "${demo[@]/#/Demo/}"; do
        echo "usr/$prog/$f"
    done
    echo "usr/share/applications/net.brisvane.marlowen.desktop"
    echo "usr/share/mime/packages/marlowen.xml"
    echo "usr/share/doc/marlowen/README.md"
    echo "usr/share/metainfo/net.brisvane.marlowen.metainfo.xml"
    echo "usr/share/man/man1/marlowen.1.gz"
    echo "usr/share/man/man1/marlowen-tool.1.gz"
    for s in 16 32 48 64 128 256; do
        echo "usr/share/icons/hicolor/${s}x${s}/apps/marlowen.png"
        echo "usr/share/icons/hicolor/${s}x${s}/mimetypes/application-x-marlowen-album.png"
    done
}
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); $1=$2=$3=$4=$5=""; sub(/^ +/, ""); print }' | sort >"$scratch/got"
expected | sort >"$scratch/want"
diff -u "$scratch/want" "$scratch/got" >"$scratch/diff" || fail "file list differs (- expected, + packaged):
$(cat "$scratch/diff")"

# Owned by root; programs 755, everything else 644, folders 755.
bad=$(dpkg-deb -c "$deb" | awk '
    $2 != "root/root" { print; next }
    $1 ~ /^d/ && $1 != "drwxr-xr-x" { print; next }
    $1 ~ /^-/ && $6 ~ /\/marlowen(-tool)?$/ && $1 != "-rwxr-xr-x" { print; next }
    $1 ~ /^-/ && $6 !~ /\/marlowen(-tool)?$/ && $1 != "-rw-r--r--" { print }')
[ -z "$bad" ] || fail "wrong owner or mode:
$bad"

# The programs are stripped, and the package names no build-tree path.
[[ "$(file "$root/usr/$prog/marlowen")" == *', stripped'* ]] || fail "marlowen is not stripped"
leaks=$(grep -rlF "$MARLOWEN_BUILD" "$root" || true)
[ -z "$leaks" ] || fail "build-tree paths inside: $leaks"
leaks=$(grep -rlF "$MARLOWEN_SOURCE/" "$root" --exclude=README.md || true)
[ -z "$leaks" ] || fail "source-tree paths inside: $leaks"

# The launcher is valid as installed, and the demo album names the pictures
# where the package puts them.
desktop-file-validate "$root/usr/share/applications/net.brisvane.marlowen.desktop" || fail "installed launcher invalid"
listed=$("$root/usr/bin/marlowen-tool" list "$root/usr/$prog/Demo/Demo.alb")
[ "$listed" = "$(printf "/usr/$prog/Demo/%s\n" "${demo[@]}")" ] || fail "the demo album lists:
$listed"
echo "deb: ok"
