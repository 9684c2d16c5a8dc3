#!/usr/bin/env bash
# Installs what is missing, builds Marlowen with its tests and benchmarks,
# and runs every test: unit and widget tests, the end-to-end tests in a
# virtual X server, the core tests under the sanitizers, and then a short
# fuzzing run. Every stage runs even when an earlier one failed; the summary
# at the end names each stage's result, and the exit status is 0 only when
# all of them passed.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
marlowen_install_deps build test

# Build failures end the run at once: nothing could be tested.
build=build-test
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMARLOWEN_TESTS=ON -DMARLOWEN_BENCH=ON >/dev/null
cmake --build "$build" --parallel

# The unit tests of the Qt-free cores (album, GIF, folder walk, turn
# geometry) once more under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize=build-sanitize
sanitized=(sanitized_album_tests sanitized_gif_tests sanitized_scan_tests sanitized_turn_tests
    sanitized_formats_tests)
cmake -S . -B "$sanitize" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMARLOWEN_TESTS=ON -DMARLOWEN_BENCH=OFF \
    -DMARLOWEN_SANITIZE=ON >/dev/null
cmake --build "$sanitize" --parallel --target "${sanitized[@]}"

# Tests never touch the user's own settings, thumbnails or runtime folders.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_CONFIG_HOME="$scratch/config" XDG_CACHE_HOME="$scratch/cache" XDG_RUNTIME_DIR="$scratch/runtime"
export XDG_STATE_HOME="$scratch/state"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

results=()
failed=0
# Runs one stage and notes how it ended, without stopping the run.
stage() {  # name command...
    local name=$1 status=0
    shift
    echo "== $name"
    "$@" || status=$?
    if [ "$status" = 0 ]; then
        results+=("passed  $name")
    else
        results+=("FAILED  $name (status $status)")
        failed=1
    fi
}

# Each sanitized binary gets the time limit ctest gives a test; one that
# hangs is ended and counts as failed.
sanitized_tests() {
    local t status failures=0
    for t in "${sanitized[@]}"; do
        status=0
        ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
            timeout --kill-after=10 600 "$sanitize/bin/$t" --gtest_brief=1 || status=$?
        case "$status" in
        0) ;;
        124 | 137) echo "FAIL: $t did not end within 600 s"; failures=$((failures + 1)) ;;
        *) echo "FAIL: $t ended with status $status"; failures=$((failures + 1)) ;;
        esac
    done
    [ "$failures" = 0 ]
}

stage "unit, widget, packaging and end-to-end tests" ctest --test-dir "$build" --output-on-failure --timeout 600
stage "core tests under ASan and UBSan" sanitized_tests
# A minute of fuzzing the GIF decoder, the album reader and every format's
# header reader and small decodes with the BMP decoder, side by side,
# each on its seeds; last, so that a finding never hides the other results.
stage "fuzzing (60 s)" env BUILD_DIR="$PWD/build-fuzz" fuzz/run.sh 60 gif album picture

echo
echo "Summary:"
printf '  %s\n' "${results[@]}"
exit "$failed"
