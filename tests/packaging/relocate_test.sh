# The demo album is installed as a copy whose folders point at the installed
# pictures. The copy keeps names, order and folders outside the moved one;
# an entry that did not move, or a picture missing from the staged install,
# stops the install instead of shipping an album of fallback pictures.
source ./common.sh
tool="$MARLOWEN_BIN/marlowen-tool"
build="$scratch/build/Demo" stage="$scratch/stage"
mkdir -p "$build" "$scratch/elsewhere" "$stage/opt/m/Demo"
for name in a.bmp b.bmp; do
    convert -size 8x8 xc:red "$build/$name"
    cp "$build/$name" "$stage/opt/m/Demo/$name"
done
convert -size 8x8 xc:blue "$scratch/elsewhere/c.bmp"
"$tool" create "$scratch/in.alb" "$build/a.bmp" "$build/b.bmp" 2>/dev/null
"$tool" create "$scratch/mixed.alb" "$build/a.bmp" "$scratch/elsewhere/c.bmp" 2>/dev/null

# Moved: the same entries in the same order, in the new folder.
"$MARLOWEN_RELOCATE" "$scratch/in.alb" "$stage/opt/m/Demo/Demo.alb" "$build" /opt/m/Demo "$stage"
[ "$("$tool" list "$stage/opt/m/Demo/Demo.alb")" = $'/opt/m/Demo/a.bmp\n/opt/m/Demo/b.bmp' ] \
    || fail "relocated album lists: $("$tool" list "$stage/opt/m/Demo/Demo.alb")"
# Without a stage the pictures are not looked for.
"$MARLOWEN_RELOCATE" "$scratch/in.alb" "$scratch/plain.alb" "$build/" /nowhere/Demo/
[ "$("$tool" list "$scratch/plain.alb")" = $'/nowhere/Demo/a.bmp\n/nowhere/Demo/b.bmp' ] || fail "unstaged relocation"

# Refusals: each exits 1 and writes nothing.
expect_refusal() {  # why args...
    local why=$1; shift
    rm -f "$scratch/out.alb"
    set +e; "$MARLOWEN_RELOCATE" "$@" 2>"$scratch/err"; local rc=$?; set -e
    [ "$rc" -eq 1 ] || fail "$why: exit $rc"
    [ ! -e "$scratch/out.alb" ] || fail "$why: wrote an album"
    [ -s "$scratch/err" ] || fail "$why: said nothing"
}
expect_refusal "entry outside the moved folder" "$scratch/mixed.alb" "$scratch/out.alb" "$build" /opt/m/Demo
rm "$stage/opt/m/Demo/b.bmp"
expect_refusal "picture missing from the stage" "$scratch/in.alb" "$scratch/out.alb" "$build" /opt/m/Demo "$stage"
expect_refusal "unreadable album" "$scratch/none.alb" "$scratch/out.alb" "$build" /opt/m/Demo
set +e; "$MARLOWEN_RELOCATE" "$scratch/in.alb" 2>/dev/null; rc=$?; set -e
[ "$rc" -eq 2 ] || fail "wrong usage exits $rc"
echo "relocate: ok"
