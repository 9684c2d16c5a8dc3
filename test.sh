#!/usr/bin/env bash
# Installs what is missing, builds Marlowen with its tests and benchmarks,
# and runs every test: unit and widget tests, the end-to-end tests in a
# virtual X server, and a short fuzzing run.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
marlowen_install_deps build test

build=build-test
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMARLOWEN_TESTS=ON -DMARLOWEN_BENCH=ON >/dev/null
cmake --build "$build" --parallel

# Tests never touch the user's own settings or runtime folders.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

# A minute of fuzzing the GIF decoder and the album reader, side by side,
# each on its seeds.
if [ -x fuzz/run.sh ]; then
    BUILD_DIR="$PWD/build-fuzz" fuzz/run.sh 60 gif album
fi

# The unit tests of the Qt-free cores (album, GIF, folder walk, turn
# geometry) once more under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize=build-sanitize
sanitized=(sanitized_album_tests sanitized_gif_tests sanitized_scan_tests sanitized_turn_tests)
cmake -S . -B "$sanitize" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMARLOWEN_TESTS=ON -DMARLOWEN_BENCH=OFF \
    -DMARLOWEN_SANITIZE=ON >/dev/null
cmake --build "$sanitize" --parallel --target "${sanitized[@]}"
for t in "${sanitized[@]}"; do
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
        "$sanitize/bin/$t" --gtest_brief=1
done

ctest --test-dir "$build" --output-on-failure --timeout 600
