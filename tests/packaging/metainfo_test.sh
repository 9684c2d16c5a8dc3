# The software-centre entry validates, names the launcher and the album
# type that the packaging installs, carries the project's version as its
# release, and shows the book picture kept in docs/. Installed beside the
# launcher, the two validate together as a software centre reads them.
source ./common.sh
id=net.brisvane.marlowen
info="$MARLOWEN_BUILD/packaging/$id.metainfo.xml"
[ -s "$info" ] || fail "no metainfo in the build tree: $info"

# No remark at all, not even a pedantic one.
out=$(appstreamcli validate --no-net --pedantic "$info" 2>&1) || fail "appstreamcli validate: $out"
remarks=$(grep -E '^[EWIP]: ' <<<"$out" || true)
[ -z "$remarks" ] || fail "appstreamcli has remarks: $remarks"

# One value from a line of the file: the text between the tags, or an attribute.
element() { sed -n "s|.*<$1\\( [^>]*\\)\\?>\\([^<]*\\)</$1>.*|\\2|p" "$info"; }
attribute() { sed -n "s|.*<$1 [^>]*$2=\"\\([^\"]*\\)\".*|\\1|p" "$info"; }

[ "$(element id)" = "$id" ] || fail "id is '$(element id)'"
[ "$(element launchable)" = "$id.desktop" ] || fail "launchable is '$(element launchable)'"
[ -f "$PACKAGING/$id.desktop" ] || fail "no launcher $id.desktop in packaging/"
declared=$(sed -n 's/.*<mime-type type="\([^"]*\)".*/\1/p' "$PACKAGING/marlowen-album.xml")
[ "$(element mediatype)" = "$declared" ] || fail "provides '$(element mediatype)', the MIME package declares '$declared'"
[ "$(attribute release version)" = "$MARLOWEN_VERSION" ] || fail "release '$(attribute release version)', project $MARLOWEN_VERSION"
[[ "$(attribute release date)" =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}$ ]] || fail "release date '$(attribute release date)'"
[ "$(attribute content_rating type)" = "oars-1.1" ] || fail "no OARS content rating"
[ -n "$(element summary)" ] || fail "no summary"
grep -q '<description>' "$info" || fail "no description"

# The screenshot is the picture in docs/, at its own size.
url=$(element image)
shot="$MARLOWEN_SOURCE/docs/$(basename "$url")"
[[ "$url" == https://* ]] || fail "screenshot address '$url'"
[ -s "$shot" ] || fail "the screenshot $(basename "$url") is not in docs/"
size=$(file -b "$shot" | sed -n 's/^PNG image data, \([0-9]*\) x \([0-9]*\),.*/\1x\2/p')
[ "$(attribute image width)x$(attribute image height)" = "$size" ] \
    || fail "screenshot given as $(attribute image width)x$(attribute image height), the picture is $size"

# As installed: the entry in share/metainfo, its launcher in share/applications.
DESTDIR="$scratch/stage" cmake --install "$MARLOWEN_BUILD" --prefix /usr >"$scratch/install.log" 2>&1 \
    || fail "staged install: $(cat "$scratch/install.log")"
[ -f "$scratch/stage/usr/share/metainfo/$id.metainfo.xml" ] || fail "the metainfo is not installed"
out=$(appstreamcli validate-tree --no-net --pedantic "$scratch/stage/usr" 2>&1) || fail "appstreamcli validate-tree: $out"
remarks=$(grep -E '^[EWIP]: ' <<<"$out" || true)
[ -z "$remarks" ] || fail "appstreamcli validate-tree has remarks: $remarks"
echo "metainfo: ok"
