# The manual pages render without a warning, carry the project's version,
# and describe every verb that marlowen-tool knows, each with its exit
# status; installed, they are found where man looks for them.
source ./common.sh
pages="$PACKAGING/man"
for page in marlowen.1 marlowen-tool.1; do
    out=$(groff -ww -z -man "$pages/$page" 2>&1) || fail "groff fails on $page: $out"
    [ -z "$out" ] || fail "groff warns on $page: $out"
    out=$(MANWIDTH=80 man --warnings -l "$pages/$page" 2>&1 >"$scratch/$page.txt") || fail "man -l $page: $out"
    [ -z "$out" ] || fail "man warns on $page: $out"
    grep -q '^NAME' "$scratch/$page.txt" || fail "$page renders without a NAME section"
    grep -q "^\.TH .* \"Marlowen $MARLOWEN_VERSION\" " "$pages/$page" || fail "$page does not name Marlowen $MARLOWEN_VERSION"
done

# The verbs as the tool's own usage lists them.
set +e
usage=$("$MARLOWEN_BIN/marlowen-tool" 2>&1)
rc=$?
set -e
[ $rc -eq 2 ] || fail "marlowen-tool alone exits with $rc"
verbs=$(sed -n 's/^  \([a-z]\+\) .*/\1/p' <<<"$usage")
[ "$(wc -l <<<"$verbs")" -ge 6 ] || fail "cannot read the verbs from: $usage"
for verb in $verbs; do
    # The verb's item in VERBS, up to the next item, as one line.
    item=$(awk -v v="$verb" '
        /^\.SH/ { inside = ($2 == "VERBS"); on = 0; next }
        inside && /^\.TP/ { on = 0; next }
        inside && $1 == ".BI" && $2 == v { on = 1 }
        on' "$pages/marlowen-tool.1" | tr '\n' ' ')
    [ -n "$item" ] || fail "marlowen-tool(1) has no item for the verb $verb"
    [[ "$item" == *"Exit status: 0 when"* ]] || fail "marlowen-tool(1) gives no exit status for $verb"
    [[ "$item" == *"2 on wrong usage"* ]] || fail "marlowen-tool(1) gives no usage status for $verb"
done

# What the program page must tell: its files and its setting.
for text in none.err Brisvane.conf "Last" "Page Up" "Esc" marlowen-tool; do
    grep -qF "$text" "$scratch/marlowen.1.txt" || fail "marlowen(1) does not mention $text"
done

# Installed under share/man/man1, compressed, and rendered from there.
(cd "$scratch" && cmake --install "$MARLOWEN_BUILD" --prefix plain >"$scratch/install.log" 2>&1) \
    || fail "cmake --install: $(cat "$scratch/install.log")"
for page in marlowen.1 marlowen-tool.1; do
    installed="$scratch/plain/share/man/man1/$page.gz"
    [ -f "$installed" ] || fail "$page is not installed in share/man/man1"
    MANWIDTH=80 man -l "$installed" 2>/dev/null | cmp -s - "$scratch/$page.txt" || fail "the installed $page renders otherwise"
done
out=$(MANPATH="$scratch/plain/share/man" MANWIDTH=80 man -w marlowen-tool 2>&1) || fail "man does not find marlowen-tool: $out"
[ "$out" = "$scratch/plain/share/man/man1/marlowen-tool.1.gz" ] || fail "man finds $out"
echo "manual: ok"
