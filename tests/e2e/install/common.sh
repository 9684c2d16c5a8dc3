# Shared by the install end-to-end scripts; source it after e2e.sh. Unpacks
# the .deb the packaging test built into a scratch root, as a package
# manager would place it (dpkg -x: nothing of this machine is touched), and
# makes albums of plain colours with the installed tool.

work=$(mktemp -d)
trap 'e2e_cleanup; rm -rf "$work"' EXIT
debs=("$MARLOWEN_PACKAGES"/marlowen_*.deb)
[ -f "${debs[0]}" ] || fail "no .deb in $MARLOWEN_PACKAGES"
root="$work/root"
dpkg-deb -x "${debs[0]}" "$root"
export PATH="$root/usr/bin:$PATH"
entry="$root/usr/share/applications/net.brisvane.marlowen.desktop"

# The launcher's command line with %f replaced by the file, one word a line
# (the Exec line of our launcher needs no quoting rules beyond words).
launch_words() {  # file
    local word
    for word in $(sed -n 's/^Exec=//p' "$entry"); do
        if [ "$word" = "%f" ]; then printf '%s\n' "$1"; else printf '%s\n' "$word"; fi
    done
}

# Whether the process has loaded Qt's platform plugin of that name
# (offscreen, xcb, wayland): the platform it runs on, chosen at its start.
platform_loaded() {  # pid name
    grep -q "/libq$2[^/]*\.so" "/proc/$1/maps" 2>/dev/null
}
# Waits up to 10 s for the process to load a platform plugin and prints the
# names of those it loaded.
wait_for_platform() {  # pid
    eventually 10 platform_loaded "$1" '\(offscreen\|xcb\|wayland\)' || return 1
    grep -o '/libq\(offscreen\|xcb\|wayland\)[^/]*\.so' "/proc/$1/maps" | sort -u | tr '\n' ' '
}

# An album of solid-colour pictures, in the order given: "255,0,0" ...
colour_album() {  # album colour...
    local album=$1 c files=()
    shift
    for c in "$@"; do
        convert -size 64x48 "xc:rgb($c)" "$work/p-${c//,/_}.bmp"
        files+=("$work/p-${c//,/_}.bmp")
    done
    marlowen-tool create "$album" "${files[@]}" 2>/dev/null
}
