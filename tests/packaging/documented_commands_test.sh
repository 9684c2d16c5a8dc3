# The commands the manual pages and the README show, run as a user runs
# them: every example of marlowen-tool(1) and every marlowen-tool command
# line of the README, in a home folder of pictures made here, each checked
# for the results and the exit status the pages give. A documented command
# this test has no check for fails it, and so does a check whose command the
# pages no longer show: the pages and the test change together.
source ./common.sh
command -v convert >/dev/null || fail "ImageMagick is not installed: run scripts/deps.sh with the test group"
command -v cwebp >/dev/null || fail "cwebp is not installed: run scripts/deps.sh with the test group"
command -v heif-enc >/dev/null || fail "heif-enc is not installed: run scripts/deps.sh with the test group"

export PATH="$MARLOWEN_BIN:$PATH"
export HOME="$scratch/home"
export XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
pictures="$HOME/Pictures"
holiday="$pictures/Holiday"
downloads="$HOME/Downloads"
camera="$pictures/Camera"
mkdir -p "$holiday" "$pictures/Small" "$downloads" "$camera/2026"

# The pictures. In Holiday, glob order: three small plain JPEGs (the second
# four times wider than high, so that --aspect shows), one cut short, and
# two photographs of noise above 100 KB. Elsewhere one file of each type
# above 100 KB and small ones below it; dance.gif is a three-frame
# animation.
convert -size 64x48 'xc:rgb(200,30,30)' -quality 95 "$holiday/a-red.jpg"
convert -size 160x40 'xc:rgb(30,160,40)' -quality 95 "$holiday/b-green.jpg"
convert -size 64x48 'xc:rgb(40,60,210)' -quality 95 "$holiday/c-blue.jpg"
convert -size 64x48 'xc:rgb(90,90,90)' -quality 95 "$scratch/whole.jpg"
head -c -40 "$scratch/whole.jpg" >"$holiday/d-cut.jpg"
convert -size 800x600 xc: +noise Random -quality 95 "$holiday/e-beach.jpg"
convert -size 800x600 xc: +noise Random -quality 95 "$holiday/f-sunset.jpg"
convert -size 400x300 xc: +noise Random "$pictures/harbour.bmp"
convert -size 300x300 xc: +noise Random -colors 256 "$pictures/waves.gif"
convert -size 20x20 xc:orange "$pictures/Small/tiny.bmp"
convert -size 20x20 xc:orange "$pictures/Small/tiny.gif"
convert -delay 20 -dispose Background -size 40x30 xc:red -delay 5 xc:lime -delay 50 -dispose None xc:blue \
    "$pictures/dance.gif"
for big in "$holiday/e-beach.jpg" "$holiday/f-sunset.jpg" "$pictures/harbour.bmp" "$pictures/waves.gif"; do
    [ "$(stat -c %s "$big")" -gt 102400 ] || fail "$big is not above 100 KB"
done
cp "$holiday/a-red.jpg" "$downloads/kitten.jpg"
cp "$holiday/d-cut.jpg" "$downloads/partial.jpg"
cp "$pictures/Small/tiny.gif" "$downloads/smile.gif"
head -c -1 "$pictures/Small/tiny.gif" >"$downloads/stopped.gif"
cp "$holiday/c-blue.jpg" "$downloads/photo.jpeg"
echo "a list" >"$downloads/notes.txt"
# A camera's folder names its JPEGs in more ways than one.
cp "$holiday/a-red.jpg" "$camera/IMG_0001.jpg"
cp "$holiday/b-green.jpg" "$camera/IMG_0002.JPEG"
cp "$holiday/c-blue.jpg" "$camera/2026/IMG_0003.jfif"
cp "$holiday/d-cut.jpg" "$camera/IMG_0004.jpeg"
convert -size 64x48 'xc:rgb(200,200,30)' -depth 8 "PNG24:$scratch/yellow.png"
heif-enc -q 90 "$scratch/yellow.png" -o "$camera/IMG_0005.HEIC" >/dev/null
cp "$scratch/yellow.png" "$downloads/screenshot.png"
cwebp -quiet "$scratch/yellow.png" -o "$downloads/meme.webp"

# Runs a command line as a shell in the home folder runs it; its output in
# $out and $err, its exit status in $status.
run() {
    status=0
    (cd "$HOME" && bash -c "$1") >"$scratch/out" 2>"$scratch/err" || status=$?
    out=$(cat "$scratch/out")
    err=$(cat "$scratch/err")
}
expect_status() {  # status command
    [ "$status" = "$1" ] || fail "$2: exit status $status, not $1 (stderr: $err)"
}
# The colour of a pixel of a PNG as "r,g,b".
pixel() {  # png x y
    convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:
}
# Whether two "r,g,b" colours are within a small distance (JPEG's own error).
near() {
    local IFS=,
    read -r r1 g1 b1 <<<"$1"; read -r r2 g2 b2 <<<"$2"
    (( (r1-r2)*(r1-r2) + (g1-g2)*(g1-g2) + (b1-b2)*(b1-b2) <= 300 ))
}

holiday_entries() {
    printf '%s\n' "$holiday/a-red.jpg" "$holiday/b-green.jpg" "$holiday/c-blue.jpg" \
        "$holiday/e-beach.jpg" "$holiday/f-sunset.jpg"
}

# One check per documented command, run after the command in the order the
# pages give them.
checked=()
check() {  # command line
    local line=$1
    run "$line"
    case "$line" in
    'marlowen-tool create holiday.alb ~/Pictures/Holiday/*.jpg')
        expect_status 0 "$line"
        [ -s "$HOME/holiday.alb" ] || fail "$line wrote no album"
        [[ "$err" == *"$holiday/d-cut.jpg"* ]] || fail "$line did not name the cut-short picture: $err"
        [[ "$err" == *"5 entries written"* ]] || fail "$line did not say how many entries it wrote: $err"
        ;;
    'marlowen-tool create pictures.alb ~/Pictures')
        expect_status 0 "$line"
        run 'marlowen-tool list pictures.alb'
        [ "$out" = "$(printf '%s\n' "$pictures/harbour.bmp" "$pictures/Small/tiny.bmp" "$camera/IMG_0001.jpg"
            holiday_entries
            printf '%s\n' "$pictures/dance.gif" "$pictures/waves.gif" "$pictures/Small/tiny.gif" \
                "$camera/IMG_0002.JPEG" "$camera/IMG_0005.HEIC" "$camera/2026/IMG_0003.jfif")" ] ||
            fail "after $line the album holds:
$out"
        ;;
    'marlowen-tool list holiday.alb')
        expect_status 0 "$line"
        [ "$out" = "$(holiday_entries)" ] || fail "$line printed:
$out"
        ;;
    'marlowen-tool scan holiday.alb ~/Pictures --min-kb 100,100,100 --append')
        expect_status 0 "$line"
        [ "$out" = $'BMP 1\nJPG 2\nGIF 1' ] || fail "$line printed: $out"
        run 'marlowen-tool list holiday.alb'
        [ "$out" = "$(holiday_entries; printf '%s\n' "$pictures/harbour.bmp" "$holiday/e-beach.jpg" \
            "$holiday/f-sunset.jpg" "$pictures/waves.gif")" ] || fail "after $line the album holds:
$out"
        ;;
    'marlowen-tool check ~/Downloads/*')
        expect_status 0 "$line"
        [ "$out" = "complete $downloads/kitten.jpg
complete $downloads/meme.webp
unsupported $downloads/notes.txt
incomplete $downloads/partial.jpg
complete $downloads/photo.jpeg
complete $downloads/screenshot.png
complete $downloads/smile.gif
incomplete $downloads/stopped.gif" ] || fail "$line printed:
$out"
        ;;
    'marlowen-tool scan camera.alb ~/Pictures/Camera --types jpg,jpeg,heic')
        expect_status 0 "$line"
        [ "$out" = $'BMP 0\nJPG 1\nGIF 0\nJPEG 2\nHEIC 1' ] || fail "$line printed: $out"
        run 'marlowen-tool list camera.alb'
        [ "$out" = "$(printf '%s\n' "$camera/IMG_0001.jpg" "$camera/IMG_0002.JPEG" "$camera/2026/IMG_0003.jfif" \
            "$camera/IMG_0005.HEIC")" ] ||
            fail "after $line the album holds:
$out"
        ;;
    'marlowen-tool spread holiday.alb 2 spread.png --aspect')
        expect_status 0 "$line"
        [ "$(identify -format %wx%h "$HOME/spread.png")" = 400x150 ] || fail "$line drew $(identify "$HOME/spread.png")"
        # Entry 1 (green, 4:1) kept its shape on the left page: a band
        # across the middle, white above it; entry 2 (blue) fills the right.
        near "$(pixel "$HOME/spread.png" 100 75)" 30,160,40 || fail "$line: the left page is not the green picture"
        near "$(pixel "$HOME/spread.png" 100 20)" 255,255,255 || fail "$line: the green picture lost its shape"
        near "$(pixel "$HOME/spread.png" 300 75)" 40,60,210 || fail "$line: the right page is not the blue picture"
        ;;
    'marlowen-tool frames ~/Pictures/dance.gif dance-frames')
        expect_status 0 "$line"
        [ "$out" = $'1\t200 ms\tdisposal 2\n2\t80 ms\tdisposal 2\n3\t500 ms\tdisposal 1' ] || fail "$line printed:
$out"
        [ "$(cd "$HOME/dance-frames" && echo *)" = "frame-0001.png frame-0002.png frame-0003.png" ] ||
            fail "$line wrote $(ls "$HOME/dance-frames")"
        near "$(pixel "$HOME/dance-frames/frame-0002.png" 20 15)" 0,255,0 || fail "$line: frame 2 is not green"
        ;;
    # The README's mentions.
    'marlowen-tool')
        expect_status 2 "$line"
        for verb in list create scan check spread frames; do
            grep -q "^  $verb " <<<"$err" || fail "$line does not print how to use $verb: $err"
        done
        ;;
    'marlowen-tool list ALBUM')
        run 'marlowen-tool list holiday.alb'
        expect_status 0 "$line"
        [ "$(wc -l <<<"$out")" = 9 ] || fail "$line did not print the album's entries: $out"
        ;;
    'marlowen-tool scan')
        expect_status 2 "$line"
        [[ "$err" == "usage: marlowen-tool scan "* ]] || fail "$line does not say how to use it: $err"
        ;;
    *) fail "no check for the documented command: $line" ;;
    esac
    checked+=("$line")
}

# The examples of marlowen-tool(1): the lines between .nf and .fi in
# EXAMPLES, as the page shows them.
mapfile -t examples < <(awk '
    /^\.SH/ { inside = ($2 == "EXAMPLES"); next }
    inside && /^\.nf/ { on = 1; next }
    inside && /^\.fi/ { on = 0; next }
    inside && on' "$PACKAGING/man/marlowen-tool.1" | sed 's/\\-/-/g')
[ "${#examples[@]}" -ge 6 ] || fail "cannot read the examples of marlowen-tool(1): ${examples[*]}"
for line in "${examples[@]}"; do check "$line"; done

# The README's marlowen-tool commands: its code spans that begin with the
# tool's name.
mapfile -t mentions < <(grep -o '`marlowen-tool[^`]*`' "$MARLOWEN_SOURCE/README.md" | tr -d '`' | awk '!seen[$0]++')
[ "${#mentions[@]}" -ge 3 ] || fail "cannot read the README's marlowen-tool commands: ${mentions[*]}"
for line in "${mentions[@]}"; do check "$line"; done

# Every check met its command.
[ "${#checked[@]}" = 11 ] || fail "the pages show ${#checked[@]} commands, the test checks 11: ${checked[*]}"
echo "documented commands: ok (${#checked[@]})"
