# test.sh, the one command that runs every test, run on a stand-in project
# whose build, tests and fuzzers are scripts that say they ran and fail on
# demand: the tests run before the fuzzing, a failure in one stage never
# keeps a later stage from running, every sanitized test binary runs under
# a time limit, the summary names each stage's result, and the exit status
# is 0 only when every stage passed.
source ./common.sh

# The stand-in project: test.sh itself, and stubs for what it calls.
project="$scratch/project"
stubs="$scratch/stubs"
mkdir -p "$project/scripts" "$project/fuzz" "$stubs"
cp "$MARLOWEN_SOURCE/test.sh" "$project/"
echo 'marlowen_install_deps() { echo "deps $*" >>"$LOG"; }' >"$project/scripts/deps.sh"
cat >"$project/fuzz/run.sh" <<'EOF'
#!/bin/bash
echo "fuzz $*" >>"$LOG"
exit "${FAIL_FUZZ:-0}"
EOF
cat >"$stubs/ctest" <<'EOF'
#!/bin/bash
echo "ctest $*" >>"$LOG"
exit "${FAIL_CTEST:-0}"
EOF
# cmake: configuring does nothing; building the sanitized targets makes
# test binaries that fail when named in $FAIL_SANITIZED.
cat >"$stubs/cmake" <<'EOF'
#!/bin/bash
echo "cmake $*" >>"$LOG"
if [ "$1" = --build ]; then
    dir=$2
    shift 2
    while [ $# -gt 0 ]; do
        if [ "$1" = --target ]; then
            shift
            mkdir -p "$dir/bin"
            for t in "$@"; do
                printf '#!/bin/bash\necho "ran %s" >>"$LOG"\n[[ " $FAIL_SANITIZED " != *" %s "* ]]\n' "$t" "$t" >"$dir/bin/$t"
                chmod +x "$dir/bin/$t"
            done
            break
        fi
        shift
    done
fi
EOF
# timeout: says what limit it was given, and plays a hang (status 124) for
# the binary named in $HANG.
cat >"$stubs/timeout" <<'EOF'
#!/bin/bash
echo "timeout $*" >>"$LOG"
args=("$@")
while [[ "$1" == -* ]]; do shift; done
shift  # the limit
[ -n "${HANG:-}" ] && [[ "$1" == */"$HANG" ]] && exit 124
exec "$@"
EOF
chmod +x "$project/fuzz/run.sh" "$stubs"/*

# Runs the stand-in's test.sh with the given environment; its output in
# $output, its log in $log, its exit status in $status.
run_test_sh() {
    export LOG="$scratch/log"
    : >"$LOG"
    status=0
    output=$(env PATH="$stubs:$PATH" "$@" bash "$project/test.sh" 2>&1) || status=$?
    log=$(cat "$LOG")
}
# The line number in the log of the first line that begins with $1.
at() { grep -n "^$1" <<<"$log" | head -n 1 | cut -d: -f1; }
summary_says() {  # text
    grep -q "^  $1" <<<"$output" || fail "the summary does not say \"$1\":
$output"
}
sanitized="sanitized_album_tests sanitized_gif_tests sanitized_scan_tests sanitized_turn_tests sanitized_formats_tests"

# All well: every stage ran, the tests before the fuzzing, exit 0.
run_test_sh
[ "$status" = 0 ] || fail "test.sh failed with every stage passing: $output"
[ -n "$(at ctest)" ] && [ -n "$(at fuzz)" ] || fail "a stage did not run:
$log"
[ "$(at ctest)" -lt "$(at fuzz)" ] || fail "the fuzzing ran before the tests:
$log"
for t in $sanitized; do
    grep -q "^ran $t$" <<<"$log" || fail "$t did not run"
    grep -q "^timeout .*[ =]600 .*/$t --gtest_brief=1$" <<<"$log" || fail "$t ran without a time limit:
$log"
done
summary_says "passed  unit, widget, packaging and end-to-end tests"
summary_says "passed  core tests under ASan and UBSan"
summary_says "passed  fuzzing"

# A finding of the fuzzers hides nothing: the tests ran, and the run fails.
run_test_sh FAIL_FUZZ=1
[ "$status" != 0 ] || fail "test.sh passed although the fuzzing failed"
[ -n "$(at ctest)" ] || fail "the tests did not run when the fuzzing failed"
summary_says "passed  unit, widget, packaging and end-to-end tests"
summary_says "FAILED  fuzzing"

# Failing tests: the sanitized tests and the fuzzing still run.
run_test_sh FAIL_CTEST=8
[ "$status" != 0 ] || fail "test.sh passed although the tests failed"
[ -n "$(at fuzz)" ] && [ -n "$(at "ran sanitized_turn_tests")" ] || fail "a stage after the failed tests did not run:
$log"
summary_says "FAILED  unit, widget, packaging and end-to-end tests (status 8)"
summary_says "passed  fuzzing"

# A sanitized binary that fails, and one that hangs: the others still run,
# each is named, and the stage fails.
run_test_sh FAIL_SANITIZED=sanitized_album_tests HANG=sanitized_scan_tests
[ "$status" != 0 ] || fail "test.sh passed although sanitized tests failed"
grep -q "FAIL: sanitized_album_tests ended with status 1" <<<"$output" || fail "the failed binary is not named: $output"
grep -q "FAIL: sanitized_scan_tests did not end within 600 s" <<<"$output" || fail "the hang is not named: $output"
[ -n "$(at "ran sanitized_turn_tests")" ] || fail "the binaries after a failed one did not run"
summary_says "FAILED  core tests under ASan and UBSan"
summary_says "passed  unit, widget, packaging and end-to-end tests"
summary_says "passed  fuzzing"
echo "test.sh: ok"
