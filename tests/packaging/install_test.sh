# `cmake --install` lays out the program folder under lib/, reachable from
# bin/, with a demo album that names the installed pictures; a staged
# install (DESTDIR) names them where they will finally be. The build tree's
# own portable layout is left as it was.
source ./common.sh
tool_in_build="$MARLOWEN_BIN/marlowen-tool"
build_album_before=$("$tool_in_build" list "$MARLOWEN_BIN/Albums/Demo.alb")

# The program folder that bin/NAME leads to, relative to ROOT.
program_folder() {  # root name
    local target
    target=$(readlink "$1/bin/$2") || fail "bin/$2 is not a link"
    [[ "$target" != /* ]] || fail "bin/$2 points to an absolute path: $target"
    (cd "$1/bin" && cd "$(dirname "$target")" && pwd -P)
}

check_layout() {  # root final-prefix
    local root=$1 final=$2 folder name
    folder=$(program_folder "$root" marlowen)
    [ "$folder" = "$(program_folder "$root" marlowen-tool)" ] || fail "the two links lead to different folders"
    for name in marlowen marlowen-tool; do [ -x "$folder/$name" ] || fail "$name is not in $folder"; done
    for name in none.err art/book.png art/strip_left.png art/strip_right.png art/icon.png; do
        [ -s "$folder/$name" ] || fail "$name missing from the program folder"
    done
    [ -z "$(find "$root" -name Albums)" ] || fail "an Albums folder was installed: $(find "$root" -name Albums)"

    # The demo album names the installed pictures, all of them complete.
    local installed_folder=${folder#"$root"}
    local listed
    listed=$("$root/bin/marlowen-tool" list "$folder/Demo/Demo.alb") || fail "no demo album"
    [ "$(echo "$listed" | wc -l)" -eq "$(echo "$build_album_before" | wc -l)" ] || fail "the demo album lost entries"
    [ "$(echo "$listed" | xargs -n1 basename)" = "$(echo "$build_album_before" | xargs -n1 basename)" ] \
        || fail "the demo album changed its order"
    while read -r path; do
        [[ "$path" == "$final$installed_folder/Demo/"* ]] || fail "demo album names $path"
        [ "$("$root/bin/marlowen-tool" check "$root${path#"$final"}")" = "complete $root${path#"$final"}" ] \
            || fail "$path is not installed complete"
    done <<<"$listed"
}

# A plain install into a prefix given as a relative path.
(cd "$scratch" && cmake --install "$MARLOWEN_BUILD" --prefix plain >"$scratch/plain.log" 2>&1) \
    || fail "cmake --install: $(cat "$scratch/plain.log")"
check_layout "$scratch/plain" "$scratch/plain"
# It ran the album through the tool from bin/, which found the installed art.
"$scratch/plain/bin/marlowen-tool" spread "$(program_folder "$scratch/plain" marlowen)/Demo/Demo.alb" 1 "$scratch/spread.png" \
    || fail "the installed tool cannot draw a spread"

# A staged install for /usr: files under DESTDIR, paths for /usr, and no
# desktop caches written into the stage.
DESTDIR="$scratch/stage" cmake --install "$MARLOWEN_BUILD" --prefix /usr >"$scratch/stage.log" 2>&1 \
    || fail "staged install: $(cat "$scratch/stage.log")"
check_layout "$scratch/stage/usr" /usr
[ ! -e "$scratch/stage/usr/share/mime/mime.cache" ] || fail "a staged install wrote the MIME cache"
grep -q "$scratch/stage/usr/.*/Demo/Demo.alb" "$MARLOWEN_BUILD/install_manifest.txt" || fail "the demo album is not in the install manifest"

[ "$("$tool_in_build" list "$MARLOWEN_BIN/Albums/Demo.alb")" = "$build_album_before" ] || fail "the build tree's demo album changed"
echo "install: ok"
