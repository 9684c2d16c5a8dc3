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

# A minute of fuzzing the GIF decoder on its seed corpus.
if [ -x fuzz/run.sh ]; then
    BUILD_DIR="$PWD/build-fuzz" fuzz/run.sh 60
fi

ctest --test-dir "$build" --output-on-failure --timeout 600
